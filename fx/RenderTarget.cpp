/*
 * Creates, clears and deletes offscreen textures with their framebuffers, alone, in pairs or
 * shared through a counted pool. RenderTarget::Create is the base step: it checks format and size,
 * allocates the texture, attaches it and keeps the result only when GL reports a complete
 * framebuffer. PingPongPair and TargetPool build on it and undo a partial result the same way,
 * through Release. Since destructors make no GL call, Release has to run before a target is
 * dropped for its GL objects to be deleted. Pool users share an entry when context and size match,
 * and the last one to return it triggers the deletion.
 */
#include "RenderTarget.h"

#include <algorithm>
#include <utility>

#include "FrameTextures.h"
#include "Scopes.h"

namespace fx {

namespace {

// Pixel type of the storage for each supported sized format; 0 for any other.
GLenum StorageType(GLenum format) {
  switch (format) {
    case GL_RGBA8:
    case GL_R8:
      return GL_UNSIGNED_BYTE;
    case GL_R16F:
    case GL_RG16F:
    case GL_RGBA16F:
    case GL_RGBA32F:
      return GL_FLOAT;
    default:
      return 0;
  }
}

}  // namespace

// Clearing the source's frameTextureOf_ matters: its later Release would otherwise call Forget for
// a record that now belongs to this target.
RenderTarget::RenderTarget(RenderTarget&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      format_(std::exchange(other.format_, 0)),
      framebuffer_(std::move(other.framebuffer_)),
      texture_(std::move(other.texture_)),
      frameTextureOf_(std::exchange(other.frameTextureOf_, nullptr)) {}

// frameTextureOf_ has to travel with the texture, because Release hands both to Forget together.
RenderTarget& RenderTarget::operator=(RenderTarget&& other) noexcept {
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  std::swap(format_, other.format_);
  framebuffer_ = std::move(other.framebuffer_);  // the owners swap
  texture_ = std::move(other.texture_);
  std::swap(frameTextureOf_, other.frameTextureOf_);
  return *this;
}

bool RenderTarget::Create(int width, int height, GLenum format) {
  if (Exists()) return false;
  width_ = width;
  height_ = height;
  format_ = format;

  // Sizes past the GL limit are refused here: some drivers crash on them instead of
  // reporting an error.
  GLint maxSide = 0;
  // maxSide stays 0 if the query writes nothing, and then every size is refused. With a limit of
  // 16384, a side of 16384 passes and 16385 fails.
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  const GLenum type = StorageType(format);
  if (type == 0 || width < 1 || height < 1 || width > maxSide || height > maxSide) {
    Release();
    return false;
  }

  framebuffer_.Create();
  if (!framebuffer_) {
    Release();
    return false;
  }
  texture_.Create();
  if (!texture_) {
    Release();
    return false;
  }
  {
    ffglex::Scoped2DTextureBinding bind(texture_.Name());
    // Only level 0 is allocated, without initial pixels. GL's default minification filter expects
    // mipmaps, so the linear filter set below is also needed for the texture to be sampled.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, GL_RGBA, type, nullptr);
    // Linear filtering makes the blit a bilinear upscale and lets field-size targets be
    // sampled smoothly at any resolution.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  GLenum status = 0;
  {
    ffglex::ScopedFBOBinding bind(framebuffer_.Name());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           texture_.Name(), 0);
    // glTexImage2D returns no result, so this status is the one answer from GL that is checked
    // after the allocation.
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  }
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Release();
    return false;
  }
  frameTextureOf_ = FrameTextures::Record(texture_.Name());
  return true;
}

bool RenderTarget::Recreate(int width, int height, GLenum format) {
  Release();
  return Create(width, height, format);
}

void RenderTarget::Release() {
  // Forget needs the texture's name, so it runs before texture_.Release() sets that to 0.
  if (frameTextureOf_)
    FrameTextures::Forget(std::exchange(frameTextureOf_, nullptr), texture_.Name());
  framebuffer_.Release();
  texture_.Release();
}

void RenderTarget::Clear() {
  // Without this check framebuffer 0 would be bound and the clear would land there.
  if (!Exists()) return;
  ffglex::ScopedFBOBinding bind(framebuffer_.Name());
  ffglex::ScopedViewport viewport(0, 0, width_, height_);
  const GLfloat transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  glClearBufferfv(GL_COLOR, 0, transparent);  // the host's clear colour stays as it is
}

bool CreateTwoOutputFramebuffer(ffglex::Framebuffer& framebuffer, GLuint first, GLuint second) {
  framebuffer.Create();
  if (!framebuffer) return false;
  ffglex::ScopedFBOBinding bind(framebuffer.Name());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, first, 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second, 0);
  const GLenum outputs[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  // A new framebuffer draws to attachment 0 alone. The list is stored in the framebuffer object,
  // so setting it once here is enough.
  glDrawBuffers(2, outputs);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
  framebuffer.Release();
  return false;
}

bool PingPongPair::Recreate(int width, int height, GLenum format) {
  RestartWarmup();
  if (members_[0].Recreate(width, height, format) &&
      members_[1].Recreate(width, height, format))
    return true;
  // When the first member fails the second is not attempted and may still hold its old target, so
  // both are released.
  Release();
  return false;
}

void PingPongPair::Release() {
  members_[0].Release();
  members_[1].Release();
}

TargetPool& TargetPool::Instance() {
  // Freed when the library unloads, without GL calls (RenderTarget's destructor makes
  // none): targets of instances a host never deleted are left to their contexts.
  static TargetPool pool;
  return pool;
}

bool TargetPool::Acquire(PooledTarget*& reference, int width, int height) {
  const platform::ContextHandle context = platform::CurrentGLContext();
  if (reference != nullptr && reference->context == context && reference->width == width &&
      reference->height == height && reference->format == GL_RGBA8 &&
      reference->target.Exists())
    return true;

  // Returning first lets an entry that loses its last user be deleted before a new target is
  // allocated.
  Return(reference);

  for (const auto& entry : entries_) {
    if (entry->context == context && entry->width == width && entry->height == height &&
        entry->format == GL_RGBA8 && entry->target.Exists()) {
      // Two users at 1920 x 1080 bring the count to 2; when one moves to 1280 x 720 its Return
      // leaves 1, and the other keeps its target.
      ++entry->references;
      reference = entry.get();
      return true;
    }
  }

  auto entry = std::make_unique<PooledTarget>();
  entry->context = context;
  entry->width = width;
  entry->height = height;
  entry->format = GL_RGBA8;
  entry->references = 1;
  if (!entry->target.Create(width, height, GL_RGBA8)) {
    entry->target.Release();
    return false;
  }
  // The pointer stays valid when the vector grows, because only the unique_ptr moves, not the
  // PooledTarget.
  reference = entry.get();
  entries_.push_back(std::move(entry));
  return true;
}

void TargetPool::Return(PooledTarget*& reference) {
  if (reference == nullptr) return;
  PooledTarget* entry = std::exchange(reference, nullptr);
  if (--entry->references > 0) return;

  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [entry](const auto& e) { return e.get() == entry; });
  if (found == entries_.end()) return;
  // Ownership is taken out before the erase, so the entry outlives its slot until the explicit
  // Release below.
  std::unique_ptr<PooledTarget> owned = std::move(*found);
  entries_.erase(found);
  owned->target.Release();
}

}  // namespace fx
