// One 1 x 1 transparent-black texture per GL context, shared by the instances in it:
// what an effect pass's sampler reads when the texture it stands for does not exist
// (its target failed, or its pass has not run yet).
#pragma once

#include <GL/glew.h>

namespace fx {

class BlankTexture {
 public:
  BlankTexture() = default;
  BlankTexture(const BlankTexture&) = delete;
  BlankTexture& operator=(const BlankTexture&) = delete;

  // The texture of the current context, made by its first user; 0 when GL gives no name.
  GLuint Acquire();
  // Gives this user's share back; the last user in a context deletes the texture.
  void Release();

  struct Shared;  // one context's texture and its users

 private:
  Shared* shared_ = nullptr;
};

}  // namespace fx
