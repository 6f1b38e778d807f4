// A plain full-screen copy of an input texture into a host framebuffer: the yardstick
// against which --bench measures a plugin's frame ("copy-equivalents").
#pragma once

#include "HostTextures.h"

namespace host {

class CopyPass {
 public:
  CopyPass() = default;
  CopyPass(const CopyPass&) = delete;
  CopyPass& operator=(const CopyPass&) = delete;

  void Create();  // throws std::runtime_error with the GL log when the shaders fail
  void Release();
  // Leaves the context in the default state with the caller's framebuffer and viewport.
  void Draw(const InputTexture& input, const HostFramebuffer& target) const;

 private:
  unsigned program_ = 0, vertexArray_ = 0;
  int maxUV_ = -1;
};

}  // namespace host
