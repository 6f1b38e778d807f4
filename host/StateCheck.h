// Verifies the GL context contract of an FFGL host: after every plugMain call the
// context must be back in the default state, with the host's own framebuffer
// bindings and viewport as the host set them.
#pragma once

#include <array>
#include <string>

namespace host {

// What the host itself had set when it made the call.
struct HostState {
  unsigned drawFramebuffer = 0, readFramebuffer = 0;
  std::array<int, 4> viewport{};
  std::array<float, 4> clearColour{};

  static HostState Current();
};

class StateCheck {
 public:
  StateCheck();  // needs a current GL context
  // The first thing found changed, e.g. "texture unit 3 has GL_TEXTURE_2D bound
  // (texture 5)", "blending is on" or "GL error GL_INVALID_OPERATION is pending" (the
  // error is taken, as glGetError does); empty when the state is as expected.
  std::string FirstChange(const HostState& expected) const;

 private:
  std::string FirstBoundTexture() const;
  int textureUnits_ = 0;
};

}  // namespace host
