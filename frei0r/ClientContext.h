// What a client has current on the calling thread when it calls the filter (Gem and other
// GL programs render with a GLX or EGL context of their own): the EGL context with its
// display, draw and read surfaces and bound API, and the GLX context with its display and
// drawables. Saved before the filter makes its own context current and put back after.
//
// GLX functions are found in the GLX library the process has loaded: the filter links none.
#pragma once

namespace frei0r {

class ClientContext {
 public:
  // What is current on the calling thread now.
  static ClientContext Save();

  // Leaves the thread without the client's GLX context, so that an EGL context can be made
  // current (libglvnd refuses EGL while GLX is current); false when it cannot.
  bool ReleaseGLX() const;
  // Makes current again what was saved; `own` is the EGL display of the context the
  // filter made current since, released first.
  void Restore(void* own) const;

 private:
  unsigned eglApi_ = 0;
  void *eglDisplay_ = nullptr, *eglDraw_ = nullptr, *eglRead_ = nullptr,
       *eglContext_ = nullptr;
  void *glxDisplay_ = nullptr, *glxContext_ = nullptr;
  unsigned long glxDraw_ = 0, glxRead_ = 0;
};

}  // namespace frei0r
