// Offscreen render targets of the engine: one texture with its own framebuffer, the
// ping-pong pair that passes with history read and write, and the process-wide pool of
// RGBA8 outputs shared by instances drawing at the same size in the same GL context.
//
// Everything here is created and released in the GL context by explicit calls; the
// destructors make no GL call, and an empty target needs no context at all.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "GLObjects.h"
#include "Platform.h"

namespace fx {

// A 2D texture (one level, linear filtering, clamped to edge) attached as the only
// colour attachment of its own framebuffer. Formats: GL_RGBA8, GL_R8, GL_RG16F, GL_RGBA16F,
// GL_RGBA32F.
class RenderTarget {
 public:
  RenderTarget() = default;
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;
  // A moved-from target is left empty. Move assignment exchanges the two targets, so
  // whatever the destination held is handed to the source, never lost or deleted.
  RenderTarget(RenderTarget&& other) noexcept;
  RenderTarget& operator=(RenderTarget&& other) noexcept;
  ~RenderTarget() = default;

  // Creates texture and framebuffer at width x height. Fails, changing nothing, when the
  // target already exists (release first); fails with nothing left behind when GL gives
  // no name, the format is not one of the four, a side exceeds GL_MAX_TEXTURE_SIZE, or
  // the framebuffer is not complete.
  // Framebuffer bindings are put back and GL_TEXTURE_2D on the active unit is left at 0.
  bool Create(int width, int height, GLenum format);
  // Release, then create.
  bool Recreate(int width, int height, GLenum format);
  // Deletes what exists and sets both names to 0; harmless on an absent target.
  void Release();

  // Clears to transparent black without touching the clear colour; framebuffer bindings
  // and the viewport are put back.
  void Clear();

  bool Exists() const { return framebuffer_.Name() != 0; }
  GLuint TextureName() const { return texture_.Name(); }
  GLuint FramebufferName() const { return framebuffer_.Name(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  GLenum Format() const { return format_; }

 private:
  int width_ = 0;
  int height_ = 0;
  GLenum format_ = 0;
  ffglex::Framebuffer framebuffer_;
  ffglex::Texture texture_;
  platform::ContextHandle frameTextureOf_ = nullptr;  // made by a frame (FrameTextures)
};

// Two targets of one size and format and the index of the newest. A pass reads Read()
// (the newest) and writes Write(), then calls Flip(). While the warm-up counter is 1 or
// more the pass that updates the pair ignores the pair's history.
class PingPongPair {
 public:
  static constexpr int kWarmupFrames = 2;

  // Creates both members, all or nothing: when either fails both are released. Either
  // way the warm-up counter restarts. True when both exist.
  bool Recreate(int width, int height, GLenum format);
  void Release();
  bool Exists() const { return members_[0].Exists() && members_[1].Exists(); }

  RenderTarget& Member(int i) { return members_[i]; }
  const RenderTarget& Member(int i) const { return members_[i]; }
  RenderTarget& Read() { return members_[index_]; }
  RenderTarget& Write() { return members_[1 - index_]; }
  const RenderTarget& Read() const { return members_[index_]; }
  const RenderTarget& Write() const { return members_[1 - index_]; }
  void Flip() { index_ = 1 - index_; }
  int Index() const { return index_; }

  bool IgnoresHistory() const { return warmup_ >= 1; }
  // After each pass that updates the pair.
  void CountDownWarmup() {
    if (warmup_ > 0) --warmup_;
  }
  void RestartWarmup() { warmup_ = kWarmupFrames; }
  int Warmup() const { return warmup_; }

 private:
  RenderTarget members_[2];
  int index_ = 0;
  int warmup_ = kWarmupFrames;
};

// Creates `framebuffer` drawing into the textures `first` (colour output 0) and `second`
// (output 1), so that one draw updates both. False, with the framebuffer released, when
// it is not complete.
bool CreateTwoOutputFramebuffer(ffglex::Framebuffer& framebuffer, GLuint first, GLuint second);

// One shared RGBA8 target of the pool, keyed by GL context and size, counted.
struct PooledTarget {
  platform::ContextHandle context = nullptr;
  int width = 0;
  int height = 0;
  GLenum format = GL_RGBA8;
  std::int32_t references = 0;
  RenderTarget target;
};

// Process-wide pool of RGBA8 outputs. A reference is a PooledTarget pointer held by its
// user (null when empty). Not locked: all users render on the host's one render thread.
class TargetPool {
 public:
  // Created on first use, freed when the library unloads.
  static TargetPool& Instance();

  // Points `reference` at the pool's target of width x height in the current GL
  // context, creating it when there is none. A reference already there keeps its
  // entry; one elsewhere is returned first. On failure the reference is left empty.
  bool Acquire(PooledTarget*& reference, int width, int height);
  // Empties `reference` and gives its entry back; the last reference removes the entry
  // and releases its target (from another context its GL objects wait for their own).
  void Return(PooledTarget*& reference);

  std::size_t EntryCount() const { return entries_.size(); }

 private:
  TargetPool() = default;
  std::vector<std::unique_ptr<PooledTarget>> entries_;
};

}  // namespace fx
