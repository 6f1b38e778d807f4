// The OpenGL 4.1 core context a desktop host makes: WGL on Windows, GLX on Linux (an X
// server's pbuffer). Made current on construction, with GLEW's entry points loaded.
#pragma once

#include <GL/glew.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <GL/glx.h>
#endif

#include <stdexcept>
#include <string>

namespace smoke {

inline void Require(bool condition, const std::string& failure) {
  if (!condition) throw std::runtime_error(failure);
}

#ifdef _WIN32
// A hidden window whose device context carries an OpenGL 4.1 core context.
class HostContext {
 public:
  HostContext() {
    window_ = CreateWindowExW(0, L"STATIC", L"ffgl-smoke", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    Require(window_, "cannot create a window");
    dc_ = GetDC(window_);
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cDepthBits = 24;
    format.cStencilBits = 8;
    Require(SetPixelFormat(dc_, ChoosePixelFormat(dc_, &format), &format), "cannot set a pixel format");
    // A legacy context first, only to reach wglCreateContextAttribsARB.
    HGLRC legacy = wglCreateContext(dc_);
    Require(legacy && wglMakeCurrent(dc_, legacy), "cannot create an OpenGL context");
    using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
    const auto create = reinterpret_cast<CreateContextAttribs>(
        reinterpret_cast<void (*)()>(wglGetProcAddress("wglCreateContextAttribsARB")));
    const int attributes[] = {0x2091 /* WGL_CONTEXT_MAJOR_VERSION_ARB */, 4,
                              0x2092 /* WGL_CONTEXT_MINOR_VERSION_ARB */, 1,
                              0x9126 /* WGL_CONTEXT_PROFILE_MASK_ARB */, 1 /* core */, 0};
    context_ = create ? create(dc_, nullptr, attributes) : nullptr;
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);
    Require(context_ && wglMakeCurrent(dc_, context_), "no OpenGL 4.1 core context");
    glewExperimental = GL_TRUE;
    Require(glewInit() == GLEW_OK, "cannot load the OpenGL entry points");
  }
  ~HostContext() {
    wglMakeCurrent(nullptr, nullptr);
    if (context_) wglDeleteContext(context_);
    ReleaseDC(window_, dc_);
    DestroyWindow(window_);
  }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC context_ = nullptr;
};
#else
// An OpenGL 4.1 core context current on a small pbuffer of the X server DISPLAY names.
class HostContext {
 public:
  HostContext() {
    display_ = XOpenDisplay(nullptr);
    Require(display_, "cannot open the X display");
    const int config[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                          GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8,
                          None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display_, DefaultScreen(display_), config, &count);
    Require(configs && count > 0, "no GLX frame buffer configuration with a pbuffer");
    using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
    const auto create = reinterpret_cast<CreateContextAttribs>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    const int attributes[] = {0x2091 /* GLX_CONTEXT_MAJOR_VERSION_ARB */, 4,
                              0x2092 /* GLX_CONTEXT_MINOR_VERSION_ARB */, 1,
                              0x9126 /* GLX_CONTEXT_PROFILE_MASK_ARB */, 1 /* core */, None};
    context_ = create ? create(display_, configs[0], nullptr, True, attributes) : nullptr;
    const int size[] = {GLX_PBUFFER_WIDTH, 64, GLX_PBUFFER_HEIGHT, 64, None};
    pbuffer_ = glXCreatePbuffer(display_, configs[0], size);
    XFree(configs);
    Require(context_ && glXMakeContextCurrent(display_, pbuffer_, pbuffer_, context_),
            "no OpenGL 4.1 core context");
    // The GLEW we link is the EGL form: its last step reads an EGL display's extensions,
    // which a GLX context has not, after every GL entry point is loaded.
    glewExperimental = GL_TRUE;
    Require(glewInit() == GLEW_OK || (glCreateProgram && glBindFramebuffer),
            "cannot load the OpenGL entry points");
  }
  ~HostContext() {
    glXMakeContextCurrent(display_, None, None, nullptr);
    if (context_) glXDestroyContext(display_, context_);
    if (pbuffer_) glXDestroyPbuffer(display_, pbuffer_);
    XCloseDisplay(display_);
  }

 private:
  Display* display_ = nullptr;
  GLXContext context_ = nullptr;
  GLXPbuffer pbuffer_ = 0;
};
#endif

}  // namespace smoke
