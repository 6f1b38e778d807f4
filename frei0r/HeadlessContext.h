// A filter instance's own OpenGL 4.1 core context, made current only for the span of one
// call, so that the next call may come from another thread, and so that a client with a
// GL context of its own current on the thread gets it back as it was.
//
// Its EGL display is chosen once per process: a device of EGL's device platform (a GPU
// before a software renderer, or the one TESK_PANEDROP_EGL_DEVICE numbers), else Mesa's
// surfaceless platform (which reaches the GPU on Mesa's drivers, llvmpipe without one).
#pragma once

#include <memory>
#include <string>

#include "ClientContext.h"

namespace frei0r {

class HeadlessContext {
 public:
  // Null, with one log line saying why, when EGL gives no such context.
  static std::unique_ptr<HeadlessContext> Create();
  // Destroys the context; it must not be current on any thread.
  ~HeadlessContext();
  HeadlessContext(const HeadlessContext&) = delete;
  HeadlessContext& operator=(const HeadlessContext&) = delete;

  // The display the context renders on, for the log: "EGL device 0 (software)",
  // "EGL device 1 (/dev/dri/renderD128)", "the surfaceless EGL display".
  const std::string& Where() const { return where_; }

  // Makes the context current on the calling thread and, when it ends, gives the thread
  // back what the client had current there, whether the frame worked or not.
  class Current {
   public:
    explicit Current(const HeadlessContext& context);
    ~Current();
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;
    bool Made() const { return !failure_; }
    // Why the context could not be made current; null when it was.
    const char* Failure() const { return failure_; }

   private:
    void* display_;
    const ClientContext client_;
    const char* failure_ = nullptr;
  };

 private:
  HeadlessContext(void* display, void* context, std::string where)
      : display_(display), context_(context), where_(std::move(where)) {}
  void* display_;
  void* context_;
  std::string where_;
};

}  // namespace frei0r
