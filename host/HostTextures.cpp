/*
 * Carries pictures between memory, stored top row first, and GL textures, stored bottom row first.
 * Upload turns a picture over on its way in and Read turns it back on its way out. The scope
 * objects save bindings on entry and restore them on exit, so the methods here can bind what they
 * need without disturbing the caller. GL names are freed by Release and not by destructors, so
 * owners must call it while a suitable context is current.
 */
#include "HostTextures.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace host {
namespace {

// Binds a 2D texture on the active unit and puts the previous one back.
class TextureScope {
 public:
  // The previous name must be read before the new bind replaces it. The active texture unit must
  // stay the same until the scope ends, or the restore lands on another unit.
  explicit TextureScope(GLuint texture) {
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_);
    glBindTexture(GL_TEXTURE_2D, texture);
  }
  ~TextureScope() { glBindTexture(GL_TEXTURE_2D, GLuint(previous_)); }

 private:
  GLint previous_ = 0;
};

// Acts on the texture bound to the active unit, so callers hold a TextureScope. Setting the
// minifying filter matters: GL's default expects mipmaps, and a one-level texture would be
// incomplete with it.
void SetSampling(GLint filter, GLint wrap) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

}  // namespace

// The source is left with name 0, so releasing it later cannot delete the texture that moved here.
InputTexture::InputTexture(InputTexture&& other) noexcept
    : texture_(std::exchange(other.texture_, 0)), picture_(other.picture_),
      allocated_(other.allocated_) {}

// Swapping frees nothing: this object's former texture is now held by `other`, which must still be
// released.
InputTexture& InputTexture::operator=(InputTexture&& other) noexcept {
  std::swap(texture_, other.texture_);
  std::swap(picture_, other.picture_);
  std::swap(allocated_, other.allocated_);
  return *this;
}

void InputTexture::Upload(const Image& picture, uint32_t pad, Levels levels) {
  picture_ = picture.Dimensions();
  // With a 4 x 2 picture and a pad of 2, the texture is 6 x 4, or 96 bytes.
  allocated_ = {picture.width + pad, picture.height + pad};
  // GL's first row is the bottom one: rows go in bottom up, the picture at the lower left.
  std::vector<uint8_t> texels(size_t(allocated_.width) * allocated_.height * 4);
  const uint8_t magenta[4] = {255, 0, 255, 255};
  for (size_t i = 0; i < texels.size(); i += 4) std::memcpy(&texels[i], magenta, 4);
  // In that example texture row 0 takes picture row 1, and row 1, starting at byte 24, takes
  // picture row 0. Each copy covers 4 of the 6 texels, leaving the padding magenta.
  for (uint32_t row = 0; row < picture.height; ++row)
    std::memcpy(&texels[size_t(row) * allocated_.width * 4], picture.Pixel(0, picture.height - 1 - row),
                size_t(picture.width) * 4);
  // The name is kept across uploads; glTexImage2D replaces the base level's storage, so the size
  // may change.
  if (!texture_) glGenTextures(1, &texture_);
  TextureScope bound(texture_);
  // GL's default wrap mode, which many hosts leave on their textures: a plugin that lets
  // filtering reach across an edge shows the opposite edge or the padding.
  SetSampling(GL_LINEAR, GL_REPEAT);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(allocated_.width), GLsizei(allocated_.height),
               0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  // Runs while the scope still holds the texture bound. A later Base upload sets the filter back
  // to GL_LINEAR, so mipmaps left from this one are not sampled.
  if (levels == Levels::LoudMipmaps) UploadLoudMipmaps();
}

void InputTexture::UploadLoudMipmaps() const {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  const uint8_t green[4] = {0, 255, 0, 255};
  std::vector<uint8_t> texels;
  uint32_t width = allocated_.width, height = allocated_.height;
  // The chain must reach 1 x 1 to be complete for mipmapped filtering. A 6 x 4 base gives 3 x 2
  // and then 1 x 1; the lower bound of 1 keeps a narrow side from reaching zero.
  for (GLint level = 1; width > 1 || height > 1; ++level) {
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    texels.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < texels.size(); i += 4) std::memcpy(&texels[i], green, 4);
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texels.data());
  }
}

void InputTexture::Release() {
  if (texture_) glDeleteTextures(1, &texture_);
  texture_ = 0;
}

// Picture size comes before allocated size; their ratio is where the picture ends in texture
// coordinates, for example 4 / 6 across.
FFGLTextureStruct InputTexture::Record() const {
  return {picture_.width, picture_.height, allocated_.width, allocated_.height, texture_};
}

HostFramebuffer::HostFramebuffer(HostFramebuffer&& other) noexcept
    : framebuffer_(std::exchange(other.framebuffer_, 0)), texture_(std::exchange(other.texture_, 0)),
      size_(other.size_) {}

HostFramebuffer& HostFramebuffer::operator=(HostFramebuffer&& other) noexcept {
  std::swap(framebuffer_, other.framebuffer_);
  std::swap(texture_, other.texture_);
  std::swap(size_, other.size_);
  return *this;
}

void HostFramebuffer::Resize(Size size) {
  // An unchanged size keeps the objects and their content. The name is tested too because Release
  // leaves size_ as it was.
  if (framebuffer_ && size == size_) return;
  Release();
  size_ = size;
  glGenTextures(1, &texture_);
  {
    TextureScope bound(texture_);
    SetSampling(GL_NEAREST, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(size.width), GLsizei(size.height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
  }
  glGenFramebuffers(1, &framebuffer_);
  // The scope reads the name and size from this object, so both must be set by now. Its first bind
  // also creates the framebuffer object that the attachment below needs.
  FramebufferScope bound(*this);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  const GLfloat transparent[4] = {0, 0, 0, 0};
  glClearBufferfv(GL_COLOR, 0, transparent);  // leaves the clear colour alone
}

void HostFramebuffer::Release() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (texture_) glDeleteTextures(1, &texture_);
  framebuffer_ = texture_ = 0;
}

void HostFramebuffer::Clear() const {
  FramebufferScope bound(*this);
  const GLfloat transparent[4] = {0, 0, 0, 0};
  glClearBufferfv(GL_COLOR, 0, transparent);  // leaves the clear colour alone
}

Image HostFramebuffer::Read() const {
  FramebufferScope bound(*this);
  Image bottomUp(size_.width, size_.height);
  glReadPixels(0, 0, GLsizei(size_.width), GLsizei(size_.height), GL_RGBA, GL_UNSIGNED_BYTE,
               bottomUp.rgba.data());
  Image image(size_.width, size_.height);
  // For a height of 3, image row 0 comes from row 2 of the pixels read.
  for (uint32_t row = 0; row < size_.height; ++row)
    std::memcpy(image.Pixel(0, row), bottomUp.Pixel(0, size_.height - 1 - row), size_t(size_.width) * 4);
  return image;
}

// Draw and read bindings are saved separately because they may differ, while GL_FRAMEBUFFER
// replaces both. Nested scopes unwind in reverse order, each restoring what it found.
FramebufferScope::FramebufferScope(const HostFramebuffer& target) {
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
  glGetIntegerv(GL_VIEWPORT, viewport_);
  glBindFramebuffer(GL_FRAMEBUFFER, target.Name());
  glViewport(0, 0, GLsizei(target.Dimensions().width), GLsizei(target.Dimensions().height));
}

FramebufferScope::~FramebufferScope() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_));
  glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
}

}  // namespace host
