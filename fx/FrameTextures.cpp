/*
 * Keeps one process-wide set of context and texture pairs behind a mutex; Record adds to it only
 * while this thread's Scope count is above zero, whereas Forget and Holds work without a Scope.
 */
#include "FrameTextures.h"

#include <mutex>
#include <set>
#include <utility>

namespace fx::FrameTextures {
namespace {

// A count, not a flag, so that the end of a nested Scope leaves the outer one in force.
thread_local int scopes = 0;

// Instances in other contexts may render on other threads.
struct Recorded {
  std::mutex mutex;
  std::set<std::pair<platform::ContextHandle, GLuint>> textures;
};

Recorded& Process() {
  static Recorded recorded;
  return recorded;
}

}  // namespace

Scope::Scope() { ++scopes; }
Scope::~Scope() { --scopes; }

platform::ContextHandle Record(GLuint texture) {
  if (scopes == 0 || texture == 0) return nullptr;
  const platform::ContextHandle context = platform::CurrentGLContext();
  Recorded& recorded = Process();
  std::lock_guard<std::mutex> lock(recorded.mutex);
  recorded.textures.insert({context, texture});
  return context;
}

// Takes the context Record returned, so the pair is found whichever context is current; erasing an
// absent pair does nothing.
void Forget(platform::ContextHandle context, GLuint texture) {
  Recorded& recorded = Process();
  std::lock_guard<std::mutex> lock(recorded.mutex);
  recorded.textures.erase({context, texture});
}

bool Holds(GLuint texture) {
  Recorded& recorded = Process();
  std::lock_guard<std::mutex> lock(recorded.mutex);
  return recorded.textures.count({platform::CurrentGLContext(), texture}) > 0;
}

}  // namespace fx::FrameTextures
