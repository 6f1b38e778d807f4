// Moving pictures between OBS's textures and the engine. OBS draws with the top row first
// and keeps premultiplied colour in its render textures; the engine takes and gives
// premultiplied pictures with the bottom row first. The flip is folded into the draws
// that OBS makes anyway: the picture goes into the engine's input drawn upside down, and
// its output is drawn back flipped.
#pragma once

#include <obs-module.h>

#include <GL/glew.h>

namespace obsfront {

// One render texture of OBS (sRGB, no depth), made at first use; in the graphics context.
class RenderTexture {
 public:
  ~RenderTexture();  // after Release
  // Makes it width x height, clears it to transparent black and makes it the render
  // target, with an orthographic projection over it, upside down when `flipped`; false
  // when OBS cannot.
  bool Begin(uint32_t width, uint32_t height, bool flipped);
  void End();
  gs_texture_t* Texture() const;
  GLuint Name() const;
  void Release();

 private:
  gs_texrender_t* render_ = nullptr;
};

// Draws `texture` (premultiplied, sRGB) with OBS's default effect at 0,0 over width x
// height, replacing what is there or over it, in linear light where OBS draws so.
enum class Blend { Replace, Over };
void DrawPicture(gs_texture_t* texture, uint32_t width, uint32_t height, bool flip, Blend blend);

}  // namespace obsfront
