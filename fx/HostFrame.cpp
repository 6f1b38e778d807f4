#include "HostFrame.h"

#include <GL/glew.h>

namespace fx {

bool IsUsableInput(const FFGLTextureStruct& input, const ffglex::ContextFeatures& context) {
  const auto side = [&](uint32_t picture, uint32_t allocated) {
    return allocated >= 1 && allocated <= uint32_t(context.maxTextureSize) && picture <= allocated;
  };
  if (!side(input.Width, input.HardwareWidth) || !side(input.Height, input.HardwareHeight))
    return false;
  if (input.Handle == 0 || !glIsTexture(input.Handle)) return false;
  // The texture's kind can be asked without binding it only with direct state access;
  // older contexts are trusted to hand a 2D texture.
  if (!context.textureQueries) return true;
  GLint target = 0;
  glGetTextureParameteriv(input.Handle, GL_TEXTURE_TARGET, &target);
  return target == GL_TEXTURE_2D;
}

bool CanDrawIntoBoundFramebuffer() {
  return glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace fx
