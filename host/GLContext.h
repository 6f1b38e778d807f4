// A headless OpenGL 4.1 core context: EGL on a surfaceless display (Mesa's llvmpipe
// on a machine without a GPU). It has no default framebuffer; hosts render into
// framebuffer objects of their own.
#pragma once

#include <memory>
#include <string>

namespace host {

class GLContext {
 public:
  // Creates the context; throws std::runtime_error with a one-line reason on failure.
  // A context may share objects with another one (`shareWith`), as host contexts can.
  static std::unique_ptr<GLContext> Create(const GLContext* shareWith = nullptr);
  ~GLContext();
  GLContext(const GLContext&) = delete;
  GLContext& operator=(const GLContext&) = delete;

  void MakeCurrent() const;
  static void ReleaseCurrent();
  const void* Handle() const { return context_; }
  std::string Renderer() const;

 private:
  GLContext(void* display, void* context) : display_(display), context_(context) {}
  void* display_;
  void* context_;
};

}  // namespace host
