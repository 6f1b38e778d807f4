// Past input frames: up to four slots captured at an interval and read by the main pass as
// `echoTex0` .. `echoTex3`, newest first, with their ages in `echoAge`.
#pragma once

#include <GL/glew.h>

#include "Clocks.h"
#include "PassTextures.h"
#include "RenderTarget.h"
#include "ScreenQuad.h"
#include "Shader.h"
#include "SizeRules.h"

namespace fx {

class EchoHistory {
 public:
  explicit EchoHistory(int slots) : slots_(slots), ring_(slots) {}

  // Builds the copy program (the visible part of the input, straight copy).
  bool Compile();
  // Releases the program and the slots; the next capture fills every slot.
  void Release();

  // Sizes the slots and captures `input` into them when the ring is due at `now`.
  void Capture(Size size, double now, float interval, GLuint input, float maxU, float maxV,
               const ffglex::FFGLScreenQuad& quad);
  // `echoTex0..3`, `echoAge` and `echoCount`; nothing when the slots are absent.
  void BindResult(ffglex::FFGLShader& shader, PassTextures& textures, double now) const;

 private:
  // True when the slots were recreated.
  bool Ensure(Size size);

  int slots_;
  EchoRing ring_;
  ffglex::FFGLShader copy_;
  RenderTarget targets_[EchoRing::kMaxSlots];
  Size size_;
};

}  // namespace fx
