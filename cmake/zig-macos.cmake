# Cross-building the macOS plugin with Zig's clang, libc++ and macOS stubs (no Apple SDK),
# one architecture per build: -DMACOS_ARCH=x86_64 or aarch64, -DZIG_WRAPPERS=<folder> with
# the zig-cc-<arch> and zig-c++-<arch> commands that scripts/build-macos writes.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR ${MACOS_ARCH})

set(CMAKE_C_COMPILER ${ZIG_WRAPPERS}/zig-cc-${MACOS_ARCH})
set(CMAKE_CXX_COMPILER ${ZIG_WRAPPERS}/zig-c++-${MACOS_ARCH})
set(CMAKE_AR ${ZIG_WRAPPERS}/zig-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZIG_WRAPPERS}/zig-ranlib CACHE FILEPATH "")

# Nothing of the build machine's: no SDK to look in, programs only from the build machine.
set(CMAKE_OSX_SYSROOT "" CACHE PATH "")
set(CMAKE_OSX_ARCHITECTURES "" CACHE STRING "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
