// Counts the GL calls a plugin library makes. Linked into a test program, the recorder
// answers the library's look-up of libEGL with itself, so that the library's
// eglGetProcAddress hands out a counting trampoline for every GL function; the program's
// own GL calls go straight to the driver and are not counted. x86-64 Linux only.
#pragma once

#include <map>
#include <string>

namespace glcalls {

using Counts = std::map<std::string, long>;

// Calls made by the recorded libraries since the last Take(), by function name.
__attribute__((visibility("default"))) Counts Take();

}  // namespace glcalls
