// The frames between a frei0r client and the effect. Clients hand over RGBA8888 with
// straight alpha and the top row first; the effect reads and writes premultiplied
// pictures with the bottom row first. The conversion runs in two small passes: the
// client's frame goes into a texture as it is and is premultiplied and flipped into the
// effect's input; the effect draws into its output; that is flipped and un-premultiplied
// back into the first texture, which is read back.
#pragma once

#include <cstdint>

#include "FFGL.h"
#include "RenderTarget.h"
#include "ScreenQuad.h"
#include "Shader.h"

namespace frei0r {

class FrameTransfer {
 public:
  // Makes the textures and passes for width x height frames in the current context;
  // false (nothing left behind) when GL cannot.
  bool Create(int width, int height);
  void Release();

  // The client's frame, its rows `rowLength` pixels apart, as the effect's input.
  void Upload(const uint32_t* clientFrame, int rowLength);
  FFGLTextureStruct Input() const;
  // Bound as the host's framebuffer (cleared to transparent black) while the effect draws.
  GLuint OutputFramebuffer() const { return output_.FramebufferName(); }
  void ClearOutput() { output_.Clear(); }
  // The effect's output as the client's frame, rows `rowLength` pixels apart (what lies
  // between them is left as it is).
  void Read(uint32_t* clientFrame, int rowLength);

 private:
  void Convert(ffglex::FFGLShader& pass, const fx::RenderTarget& from, fx::RenderTarget& to);

  fx::RenderTarget client_;  // the client's side: straight alpha, top row first
  fx::RenderTarget input_;
  fx::RenderTarget output_;
  ffglex::FFGLShader toInput_;
  ffglex::FFGLShader toClient_;
  ffglex::FFGLScreenQuad quad_;
};

}  // namespace frei0r
