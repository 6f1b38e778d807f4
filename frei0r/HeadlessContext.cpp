/*
 * Gives a filter instance its own desktop OpenGL context and lends it to a thread for one scope.
 * Create opens the process-wide display and makes a context on it, or logs the reason and returns
 * null. Current saves the thread's EGL state before it switches, and its destructor puts that
 * state back. The bound API is per-thread state in EGL, so both CreateContext and Current restore
 * it.
 */
#include "HeadlessContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "Platform.h"

namespace frei0r {
namespace {

// Opened and initialised once per process and kept: other instances may be using it.
EGLDisplay SurfacelessDisplay() {
  static const EGLDisplay display = [] {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay d = EGL_NO_DISPLAY;
    if (getPlatformDisplay)
      d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    // A failed initialisation becomes EGL_NO_DISPLAY, so callers have one value to test. The
    // static keeps that result, so a failure lasts for the whole process.
    if (d != EGL_NO_DISPLAY && !eglInitialize(d, &major, &minor)) d = EGL_NO_DISPLAY;
    return d;
  }();
  return display;
}

// Returns null on success, otherwise the reason as a string literal.
const char* CreateContext(EGLDisplay display, EGLContext& context) {
  if (display == EGL_NO_DISPLAY) return "no surfaceless EGL display";
  const EGLenum api = eglQueryAPI();
  const bool bound = eglBindAPI(EGL_OPENGL_API);
  // EGL_SURFACE_TYPE has to be given because its default asks for window support, which a
  // surfaceless display need not offer.
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4,
                                      EGL_CONTEXT_MINOR_VERSION, 1,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  const char* failure = nullptr;
  if (!bound)
    failure = "EGL has no desktop OpenGL";
  else if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0)
    failure = "no EGL configuration for desktop OpenGL";
  else if ((context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes)) ==
           EGL_NO_CONTEXT)
    failure = "no OpenGL 4.1 core context";
  eglBindAPI(api);
  return failure;
}

}  // namespace

std::unique_ptr<HeadlessContext> HeadlessContext::Create() {
  const EGLDisplay display = SurfacelessDisplay();
  EGLContext context = EGL_NO_CONTEXT;
  if (const char* failure = CreateContext(display, context)) {
    platform::LogLine(std::string("tesk_panedrop: ") + failure + "; frames pass unchanged");
    return nullptr;
  }
  return std::unique_ptr<HeadlessContext>(new HeadlessContext(display, context));
}

// Only the context goes; the display stays initialised for the rest of the process.
HeadlessContext::~HeadlessContext() { eglDestroyContext(display_, context_); }

HeadlessContext::Current::Current(const HeadlessContext& context)
    : api_(eglQueryAPI()),
      display_(eglGetCurrentDisplay()),
      draw_(eglGetCurrentSurface(EGL_DRAW)),
      read_(eglGetCurrentSurface(EGL_READ)),
      context_(eglGetCurrentContext()) {
  // No surfaces are bound, so drawing has to go to framebuffer objects.
  made_ = eglBindAPI(EGL_OPENGL_API) &&
          eglMakeCurrent(context.display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context.context_);
  // Entry points are loaded with the context already current. If loading fails, Made() is false
  // although the context was switched, and the destructor still switches back.
  if (made_) made_ = platform::LoadGLEntryPoints();
}

HeadlessContext::Current::~Current() {
  // A thread that had no context has no display to name either, so the surfaceless one is used to
  // release ours. This comes before the API is restored because releasing acts on the bound API.
  if (context_ != EGL_NO_CONTEXT)
    eglMakeCurrent(display_, draw_, read_, context_);
  else
    eglMakeCurrent(SurfacelessDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglBindAPI(api_);
}

}  // namespace frei0r
