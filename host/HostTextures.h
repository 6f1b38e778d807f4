// The host's side of a frame: the input texture handed to the plugin and the
// framebuffer the plugin draws into. Every method puts back the GL bindings it
// touches, so the context stays in the default state between plugMain calls.
// Destructors make no GL call; Release() frees the GL objects (safe to repeat).
#pragma once

#include <cstdint>

#include "FFGL.h"
#include "Image.h"

namespace host {

// An RGBA8 texture holding a premultiplied picture at its lower-left corner, linearly
// filtered and wrapped with GL_REPEAT (GL's default, as many hosts leave it). `pad`
// allocates that many extra texels to the right and above ("hardware" size), filled
// with opaque magenta, so a plugin that ignores maxUV or filters across the picture's
// edge shows it.
class InputTexture {
 public:
  // Base: one level, as most hosts hand their pictures. LoudMipmaps: a full mipmap chain
  // sampled with mipmapped filtering, every level above the base opaque green, as a host
  // with mipmapped textures hands them; a plugin that reads other than the base level
  // shows it.
  enum class Levels { Base, LoudMipmaps };

  InputTexture() = default;
  InputTexture(InputTexture&& other) noexcept;
  InputTexture& operator=(InputTexture&& other) noexcept;

  void Upload(const Image& premultiplied, uint32_t pad = 0, Levels levels = Levels::Base);
  void Release();
  FFGLTextureStruct Record() const;
  unsigned Name() const { return texture_; }

 private:
  void UploadLoudMipmaps() const;  // with the texture bound

  unsigned texture_ = 0;
  Size picture_, allocated_;
};

// A framebuffer object with an RGBA8 colour texture.
class HostFramebuffer {
 public:
  HostFramebuffer() = default;
  HostFramebuffer(HostFramebuffer&& other) noexcept;
  HostFramebuffer& operator=(HostFramebuffer&& other) noexcept;

  // (Re)creates the objects when the size differs; the content is then transparent black.
  void Resize(Size size);
  void Release();
  void Clear() const;     // transparent black
  Image Read() const;     // premultiplied, top row first
  unsigned Name() const { return framebuffer_; }
  Size Dimensions() const { return size_; }

 private:
  unsigned framebuffer_ = 0, texture_ = 0;
  Size size_;
};

// Binds a framebuffer for drawing and reading with a viewport over all of it, and puts
// the previous bindings and viewport back when it ends.
class FramebufferScope {
 public:
  explicit FramebufferScope(const HostFramebuffer& target);
  ~FramebufferScope();
  FramebufferScope(const FramebufferScope&) = delete;
  FramebufferScope& operator=(const FramebufferScope&) = delete;

 private:
  int draw_ = 0, read_ = 0;
  int viewport_[4] = {};
};

}  // namespace host
