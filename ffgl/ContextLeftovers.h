// GL objects let go of while another context, or none, was current. There their names
// mean other objects, so each waits for its own context and is deleted the next time the
// plugin runs in it. Leftovers are kept only for a context in which an instance lives:
// once the last one has left, the context may be destroyed and its handle handed to a new
// context whose names belong to others.
#pragma once

#include <GL/glew.h>

#include <mutex>
#include <unordered_map>
#include <vector>

#include "Platform.h"

namespace ffglex {

class ContextLeftovers {
 public:
  using Deleter = void (*)(GLuint name);

  // The one list of the library, shared by all its instances.
  static ContextLeftovers& Process();

  // Deletes `name` now when `context` is current; otherwise keeps it for that context
  // while an instance lives there, and forgets it when none does.
  void Delete(platform::ContextHandle context, Deleter deleter, GLuint name);
  // Deletes what is kept for the current context.
  void DeleteForCurrentContext();

  // An instance starts or stops living in `context`. Leaving while that context is
  // current deletes what is kept for it; the last instance leaving from elsewhere makes
  // it forgotten.
  void Enter(platform::ContextHandle context);
  void Leave(platform::ContextHandle context);

 private:
  struct Kept {
    platform::ContextHandle context;
    Deleter deleter;
    GLuint name;
  };

  // Takes what is kept for `context` out of the list; the caller deletes or forgets it.
  std::vector<Kept> TakeLocked(platform::ContextHandle context);

  std::mutex mutex_;
  std::vector<Kept> kept_;
  std::unordered_map<platform::ContextHandle, int> instances_;  // only contexts with some
};

}  // namespace ffglex
