/*
 * Opens one headless EGL display for the process, creates OpenGL 4.1 core contexts on it without a
 * drawing surface, and loads the GL entry points through GLEW. Creation depends on its order:
 * display, API, configuration, context, make current, then GLEW, which needs a current context. A
 * successful Create leaves the new context current. Destroying a context leaves the shared display
 * open for the others.
 */
#include "GLContext.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <stdexcept>

namespace host {
namespace {

// The static runs its initialiser once and hands every later caller the same display. If the
// initialiser throws, the static stays unset, so the next call tries again.
EGLDisplay SurfacelessDisplay() {
  static EGLDisplay display = [] {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay d = EGL_NO_DISPLAY;
    // The surfaceless entry point is an extension found at run time; without it, or when it gives
    // no display, the default display is tried.
    if (getPlatformDisplay)
      d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor))
      throw std::runtime_error("cannot open a headless EGL display");
    return d;
  }();
  return display;
}

// Unlike the display, a failed load is remembered: each later call throws without running GLEW
// again.
void LoadGLEntryPoints() {
  static const bool loaded = [] {
    glewExperimental = GL_TRUE;
    return glewInit() == GLEW_OK;
  }();
  if (!loaded) throw std::runtime_error("cannot load the OpenGL entry points (GLEW)");
}

}  // namespace

std::unique_ptr<GLContext> GLContext::Create(const GLContext* shareWith) {
  EGLDisplay display = SurfacelessDisplay();
  // EGL creates contexts for the API bound to the thread, which is OpenGL ES unless changed, so
  // this must precede eglCreateContext.
  if (!eglBindAPI(EGL_OPENGL_API)) throw std::runtime_error("EGL has no desktop OpenGL");
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0)
    throw std::runtime_error("no EGL configuration for desktop OpenGL");
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4,
                                      EGL_CONTEXT_MINOR_VERSION, 1,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_NONE};
  EGLContext share = shareWith ? static_cast<EGLContext>(shareWith->context_) : EGL_NO_CONTEXT;
  EGLContext context = eglCreateContext(display, config, share, contextAttributes);
  if (context == EGL_NO_CONTEXT)
    throw std::runtime_error("cannot create an OpenGL 4.1 core context");
  // Ownership is taken before the steps that can throw, so a failure in either one destroys the
  // context.
  std::unique_ptr<GLContext> result(new GLContext(display, context));
  result->MakeCurrent();
  LoadGLEntryPoints();
  return result;
}

GLContext::~GLContext() {
  // EGL puts off destroying a context that is still current, so it is released from this thread
  // first.
  if (eglGetCurrentContext() == context_) ReleaseCurrent();
  eglDestroyContext(display_, context_);
}

void GLContext::MakeCurrent() const {
  if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
    throw std::runtime_error("cannot make the OpenGL context current");
}

void GLContext::ReleaseCurrent() {
  eglMakeCurrent(SurfacelessDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// Asks whichever context is current, not necessarily this one; with none current GL returns null.
std::string GLContext::Renderer() const {
  const GLubyte* renderer = glGetString(GL_RENDERER);
  return renderer ? reinterpret_cast<const char*>(renderer) : "unknown";
}

}  // namespace host
