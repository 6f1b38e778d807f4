# Cross-building the Windows plugin with Zig's clang, libc++ and mingw-w64 (x86_64, msvcrt),
# -DZIG_WRAPPERS=<folder> with the zig-cc-windows and zig-c++-windows commands that
# scripts/build-windows writes. Zig's libc++, libunwind and mingw runtime use the system's
# own locks and once-flags, which hold no kernel object: a host that loads and frees the
# DLL again and again keeps no handle of it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER ${ZIG_WRAPPERS}/zig-cc-windows)
set(CMAKE_CXX_COMPILER ${ZIG_WRAPPERS}/zig-c++-windows)
set(CMAKE_AR ${ZIG_WRAPPERS}/zig-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZIG_WRAPPERS}/zig-ranlib CACHE FILEPATH "")

# Programs of the build machine only; everything else is Zig's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
