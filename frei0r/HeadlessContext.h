// A filter instance's own OpenGL 4.1 core context: EGL on a surfaceless display (Mesa's
// llvmpipe on a machine without a GPU), made current only for the span of one call, so
// that the next call may come from another thread.
#pragma once

#include <memory>

namespace frei0r {

class HeadlessContext {
 public:
  // Null, with one log line saying why, when EGL gives no such context.
  static std::unique_ptr<HeadlessContext> Create();
  // Destroys the context; it must not be current on any thread.
  ~HeadlessContext();
  HeadlessContext(const HeadlessContext&) = delete;
  HeadlessContext& operator=(const HeadlessContext&) = delete;

  // Makes the context current on the calling thread and, when it ends, gives the thread
  // back the EGL context (and API) it had.
  class Current {
   public:
    explicit Current(const HeadlessContext& context);
    ~Current();
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;
    bool Made() const { return made_; }

   private:
    unsigned api_;
    void *display_, *draw_, *read_, *context_;
    bool made_;
  };

 private:
  HeadlessContext(void* display, void* context) : display_(display), context_(context) {}
  void* display_;
  void* context_;
};

}  // namespace frei0r
