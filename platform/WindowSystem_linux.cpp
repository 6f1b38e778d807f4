#include "WindowSystem_linux.h"

#include "GLProcAddress.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>

namespace {

using Proc = void (*)();

// The libraries of each window system, by libglvnd's and Mesa's names (libGL.so.1 carries
// GLX in both).
constexpr const char* kEGLLibraries[] = {"libEGL.so.1", nullptr};
constexpr const char* kGLXLibraries[] = {"libGL.so.1", "libGLX.so.0", nullptr};

// `name` from the first of `libraries` the process has loaded; null when none has it.
void* FindLoaded(const char* const* libraries, const char* name) {
  for (; *libraries; ++libraries) {
    void* handle = dlopen(*libraries, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) continue;
    void* found = dlsym(handle, name);
    dlclose(handle);  // only the reference dlopen added: the process keeps the library
    if (found) return found;
  }
  return nullptr;
}

// A window system function, looked for again at each call until found: a host may load
// its window system after our library.
template <typename Function>
class LoadedFunction {
 public:
  LoadedFunction(const char* const* libraries, const char* name)
      : libraries_(libraries), name_(name) {}

  Function Get() {
    void* found = function_.load(std::memory_order_acquire);
    if (!found) {
      found = FindLoaded(libraries_, name_);
      if (found) function_.store(found, std::memory_order_release);
    }
    return reinterpret_cast<Function>(found);
  }

 private:
  const char* const* libraries_;
  const char* name_;
  std::atomic<void*> function_{nullptr};
};

LoadedFunction<void* (*)()> eglGetCurrentContextFn(kEGLLibraries, "eglGetCurrentContext");
LoadedFunction<Proc (*)(const char*)> eglGetProcAddressFn(kEGLLibraries, "eglGetProcAddress");
LoadedFunction<void* (*)()> glXGetCurrentContextFn(kGLXLibraries, "glXGetCurrentContext");
LoadedFunction<Proc (*)(const unsigned char*)> glXGetProcAddressFn(kGLXLibraries,
                                                                    "glXGetProcAddressARB");

// What GLEW's EGL step gets for eglGetCurrentDisplay in a process without EGL: no display
// (EGL_NO_DISPLAY is null), after which the step asks for nothing more.
void* NoCurrentDisplay() { return nullptr; }

// An EGL function for GLEW's EGL step: core ones from the library, extensions from
// eglGetProcAddress.
Proc EGLFunction(const char* name) {
  if (void* core = FindLoaded(kEGLLibraries, name)) return reinterpret_cast<Proc>(core);
  if (auto lookup = eglGetProcAddressFn.Get()) return lookup(name);
  if (std::strcmp(name, "eglGetCurrentDisplay") == 0)
    return reinterpret_cast<Proc>(&NoCurrentDisplay);
  return nullptr;
}

}  // namespace

namespace platform::windowsystem {

const void* CurrentEGLContext() {
  auto current = eglGetCurrentContextFn.Get();
  return current ? current() : nullptr;
}

const void* CurrentGLXContext() {
  auto current = glXGetCurrentContextFn.Get();
  return current ? current() : nullptr;
}

void* LoadedGLXFunction(const char* name) { return FindLoaded(kGLXLibraries, name); }

}  // namespace platform::windowsystem

// The lookup of the window system whose context is current, so that the entry points fit
// that context.
extern "C" Proc TeskGLProcAddress(const char* name) {
  if (std::strncmp(name, "egl", 3) == 0) return EGLFunction(name);
  if (platform::windowsystem::CurrentEGLContext()) {
    auto lookup = eglGetProcAddressFn.Get();
    return lookup ? lookup(name) : nullptr;
  }
  auto lookup = glXGetProcAddressFn.Get();
  return lookup ? lookup(reinterpret_cast<const unsigned char*>(name)) : nullptr;
}
