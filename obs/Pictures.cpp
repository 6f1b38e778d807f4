#include "Pictures.h"

namespace obsfront {

RenderTexture::~RenderTexture() = default;

bool RenderTexture::Begin(uint32_t width, uint32_t height, bool flipped) {
  if (!render_) render_ = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
  if (!render_) return false;
  gs_texrender_reset(render_);
  if (!gs_texrender_begin_with_color_space(render_, width, height, GS_CS_SRGB)) return false;
  vec4 clear;
  vec4_zero(&clear);
  gs_clear(GS_CLEAR_COLOR, &clear, 0.f, 0);
  if (flipped)
    gs_ortho(0.f, float(width), float(height), 0.f, -100.f, 100.f);
  else
    gs_ortho(0.f, float(width), 0.f, float(height), -100.f, 100.f);
  return true;
}

void RenderTexture::End() { gs_texrender_end(render_); }

gs_texture_t* RenderTexture::Texture() const {
  return render_ ? gs_texrender_get_texture(render_) : nullptr;
}

GLuint RenderTexture::Name() const {
  gs_texture_t* texture = Texture();
  return texture ? *static_cast<GLuint*>(gs_texture_get_obj(texture)) : 0;
}

void RenderTexture::Release() {
  gs_texrender_destroy(render_);
  render_ = nullptr;
}

void DrawPicture(gs_texture_t* texture, uint32_t width, uint32_t height, bool flip, Blend blend) {
  gs_effect_t* effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
  gs_eparam_t* image = gs_effect_get_param_by_name(effect, "image");
  // As OBS's own filters draw theirs: where OBS draws in linear light, the stored sRGB
  // values are decoded as they are sampled and encoded as they are written, so that a
  // draw at another size mixes neighbouring pixels as the source's own draw does (a draw
  // at the picture's own size gives back the stored values); elsewhere they are drawn as
  // they are.
  const bool linear = gs_get_linear_srgb();
  const bool srgbWrites = gs_framebuffer_srgb_enabled();
  gs_enable_framebuffer_srgb(linear);
  gs_blend_state_push();
  if (blend == Blend::Replace)
    gs_blend_function(GS_BLEND_ONE, GS_BLEND_ZERO);
  else
    gs_blend_function(GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
  if (linear)
    gs_effect_set_texture_srgb(image, texture);
  else
    gs_effect_set_texture(image, texture);
  while (gs_effect_loop(effect, "Draw")) gs_draw_sprite(texture, flip ? GS_FLIP_V : 0, width, height);
  gs_blend_state_pop();
  gs_enable_framebuffer_srgb(srgbWrites);
}

}  // namespace obsfront
