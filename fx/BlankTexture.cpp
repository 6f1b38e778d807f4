/*
 * Keeps one counted texture entry per GL context in a library-wide list. Acquire finds or makes
 * the entry of the context that is current and counts the caller once; Release takes that count
 * back, and the last user out removes the entry. An instance remembers its entry, so repeated
 * calls in one context come down to a comparison.
 */
#include "BlankTexture.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "FrameTextures.h"
#include "GLObjects.h"
#include "Platform.h"
#include "Scopes.h"

namespace fx {

struct BlankTexture::Shared {
  platform::ContextHandle context = nullptr;
  GLuint texture = 0;
  int users = 0;
};

namespace {

// The textures of every context; freed when the library unloads. Used on the host's one
// render thread only, like the output pool.
std::vector<std::unique_ptr<BlankTexture::Shared>>& Registry() {
  static std::vector<std::unique_ptr<BlankTexture::Shared>> registry;
  return registry;
}

}  // namespace

GLuint BlankTexture::Acquire() {
  const platform::ContextHandle context = platform::CurrentGLContext();
  if (shared_ && shared_->context == context) return shared_->texture;
  // A share held in another context goes back first, so one instance does not count in two
  // contexts.
  Release();

  auto& registry = Registry();
  auto found = std::find_if(registry.begin(), registry.end(),
                            [context](const auto& entry) { return entry->context == context; });
  if (found == registry.end()) {
    auto entry = std::make_unique<Shared>();
    entry->context = context;
    glGenTextures(1, &entry->texture);
    // Nothing is stored yet, so the next call tries again.
    if (entry->texture == 0) return 0;
    FrameTextures::Record(entry->texture);
    const GLubyte transparent[4] = {0, 0, 0, 0};
    ffglex::Scoped2DTextureBinding bind(entry->texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, transparent);
    // The default minifying filter needs mipmaps; without them the texture would be incomplete and
    // would not read as transparent.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    found = registry.insert(registry.end(), std::move(entry));
  }
  shared_ = found->get();
  ++shared_->users;
  return shared_->texture;
}

void BlankTexture::Release() {
  if (!shared_) return;
  Shared* shared = std::exchange(shared_, nullptr);
  if (--shared->users > 0) return;
  // The name belongs to its own context: deleted only while that one is current.
  FrameTextures::Forget(shared->context, shared->texture);
  ffglex::ContextLeftovers::Process().Delete(shared->context, ffglex::detail::DeleteTexture,
                                             shared->texture);
  auto& registry = Registry();
  // Comes last: erasing the entry frees `shared`.
  registry.erase(std::find_if(registry.begin(), registry.end(),
                              [shared](const auto& entry) { return entry.get() == shared; }));
}

}  // namespace fx
