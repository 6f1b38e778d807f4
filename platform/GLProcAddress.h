// The address of a GL (or, on Linux, EGL) function, by name: on Linux GLEW's EGL form asks
// it for every entry point (scripts/build renames GLEW's eglGetProcAddress calls to it),
// and on Linux and macOS the GL 1.1 functions come from it. Null when there is none.
#pragma once

extern "C" void (*TeskGLProcAddress(const char* name))();
