#include "ClientContext.h"

#include <EGL/egl.h>

#include <mutex>

#include "WindowSystem_linux.h"

namespace frei0r {
namespace {

// The GLX 1.3 functions that read and set what is current (Display* and GLXContext as
// void*, GLXDrawable as the XID it is).
struct GLXFunctions {
  void* (*getCurrentContext)() = nullptr;
  void* (*getCurrentDisplay)() = nullptr;
  unsigned long (*getCurrentDrawable)() = nullptr;
  unsigned long (*getCurrentReadDrawable)() = nullptr;
  int (*makeContextCurrent)(void*, unsigned long, unsigned long, void*) = nullptr;

  bool Complete() const {
    return getCurrentContext && getCurrentDisplay && getCurrentDrawable &&
           getCurrentReadDrawable && makeContextCurrent;
  }
};

template <typename Function>
void Find(Function& function, const char* name) {
  function = reinterpret_cast<Function>(platform::windowsystem::LoadedGLXFunction(name));
}

// Looked for at each call until the process has loaded GLX (a client may load it after
// the filter), then kept.
GLXFunctions GLX() {
  static std::mutex lock;
  static GLXFunctions functions;
  std::lock_guard<std::mutex> hold(lock);
  if (!functions.getCurrentContext) {
    Find(functions.getCurrentContext, "glXGetCurrentContext");
    Find(functions.getCurrentDisplay, "glXGetCurrentDisplay");
    Find(functions.getCurrentDrawable, "glXGetCurrentDrawable");
    Find(functions.getCurrentReadDrawable, "glXGetCurrentReadDrawable");
    Find(functions.makeContextCurrent, "glXMakeContextCurrent");
  }
  return functions;
}

}  // namespace

ClientContext ClientContext::Save() {
  ClientContext saved;
  saved.eglApi_ = eglQueryAPI();
  saved.eglContext_ = eglGetCurrentContext();
  if (saved.eglContext_ != EGL_NO_CONTEXT) {
    saved.eglDisplay_ = eglGetCurrentDisplay();
    saved.eglDraw_ = eglGetCurrentSurface(EGL_DRAW);
    saved.eglRead_ = eglGetCurrentSurface(EGL_READ);
  }
  const GLXFunctions glx = GLX();
  if (glx.getCurrentContext && (saved.glxContext_ = glx.getCurrentContext())) {
    if (glx.getCurrentDisplay) saved.glxDisplay_ = glx.getCurrentDisplay();
    if (glx.getCurrentDrawable) saved.glxDraw_ = glx.getCurrentDrawable();
    if (glx.getCurrentReadDrawable) saved.glxRead_ = glx.getCurrentReadDrawable();
  }
  return saved;
}

bool ClientContext::ReleaseGLX() const {
  if (!glxContext_) return true;
  const GLXFunctions glx = GLX();
  // Without every function the context could not be put back.
  return glx.Complete() && glxDisplay_ && glx.makeContextCurrent(glxDisplay_, 0, 0, nullptr);
}

void ClientContext::Restore(void* own) const {
  // The filter's context off the thread first: libglvnd makes a GLX context current only
  // on a thread without an EGL one.
  if (own) eglMakeCurrent(own, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (eglContext_ != EGL_NO_CONTEXT) eglMakeCurrent(eglDisplay_, eglDraw_, eglRead_, eglContext_);
  eglBindAPI(eglApi_);
  if (!glxContext_) return;
  const GLXFunctions glx = GLX();
  if (glx.Complete() && glx.getCurrentContext() != glxContext_)
    glx.makeContextCurrent(glxDisplay_, glxDraw_, glxRead_, glxContext_);
}

}  // namespace frei0r
