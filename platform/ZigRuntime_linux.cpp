// Linked into each Linux library that the shipped build makes with Zig against glibc 2.17
// (CMakeLists.txt, link_runtime_statically): what GCC's start files and glibc's static
// wrappers would have brought, and Zig 0.11's do not bring, or bring wrong.
#include <sys/stat.h>

// Static objects' destructors are registered with __cxa_atexit under this library's
// __dso_handle. GCC's start files run them when the library is unloaded; without them they
// would stay registered and run at the host's exit, into code that is no longer mapped.
extern "C" {
extern void* __dso_handle;
void __cxa_finalize(void* library);
}

__attribute__((destructor)) static void RunStaticDestructors() { __cxa_finalize(&__dso_handle); }

// Before glibc 2.33 the stat functions are no symbols of libc.so but small static wrappers
// around glibc's __xstat family. Zig 0.11's own wrappers make the system call themselves and
// set an errno of their own, so a failed stat reports errno 0 (std::filesystem::exists then
// says a missing file exists). These take their place and call glibc, which sets the errno
// every caller reads.
extern "C" {
int __xstat(int version, const char* path, struct stat* out);
int __lxstat(int version, const char* path, struct stat* out);
int __fxstat(int version, int descriptor, struct stat* out);
int __fxstatat(int version, int folder, const char* path, struct stat* out, int flags);
}

namespace {
// The layout of struct stat these calls fill: x86-64's _STAT_VER_LINUX.
constexpr int kStatVersion = 1;
}  // namespace

extern "C" {
int stat(const char* path, struct stat* out) { return __xstat(kStatVersion, path, out); }
int lstat(const char* path, struct stat* out) { return __lxstat(kStatVersion, path, out); }
int fstat(int descriptor, struct stat* out) { return __fxstat(kStatVersion, descriptor, out); }
int fstatat(int folder, const char* path, struct stat* out, int flags) {
  return __fxstatat(kStatVersion, folder, path, out, flags);
}
}
