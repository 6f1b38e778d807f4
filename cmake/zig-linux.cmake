# Cross-building the Linux libraries we ship with Zig's clang and libc++ against the symbols
# of an old glibc, so that they load on every distribution with that glibc or a newer one:
# -DZIG_WRAPPERS=<folder> with the zig-cc-linux and zig-c++-linux commands and
# -DLINUX_STAGE=<folder> with the headers and libraries to build against, both written by
# scripts/build-linux, which also passes the glibc version as -DZIG_LINUX_GLIBC.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_LIBRARY_ARCHITECTURE x86_64-linux-gnu)

set(CMAKE_C_COMPILER ${ZIG_WRAPPERS}/zig-cc-linux)
set(CMAKE_CXX_COMPILER ${ZIG_WRAPPERS}/zig-c++-linux)
set(CMAKE_AR ${ZIG_WRAPPERS}/zig-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZIG_WRAPPERS}/zig-ranlib CACHE FILEPATH "")

# Headers and libraries from the stage alone: the build machine's /usr/include holds its own,
# newer glibc's headers, which must not meet Zig's. Programs from the build machine.
set(CMAKE_FIND_ROOT_PATH ${LINUX_STAGE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The stage's headers for every source (libobs's headers include simde's and X11's by name).
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${LINUX_STAGE}/usr/include)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${LINUX_STAGE}/usr/include)
