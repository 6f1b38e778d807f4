#include "HostFrame.h"

#include <GL/glew.h>

#include "FrameTextures.h"

namespace fx {

bool IsUsableInput(const FFGLTextureStruct& input) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  const auto side = [&](uint32_t picture, uint32_t allocated) {
    return allocated >= 1 && allocated <= uint32_t(largest) && picture <= allocated;
  };
  if (!side(input.Width, input.HardwareWidth) || !side(input.Height, input.HardwareHeight))
    return false;
  if (input.Handle == 0 || !glIsTexture(input.Handle)) return false;
  // One of the frames' own targets: the name was meant for another context.
  if (FrameTextures::Holds(input.Handle)) return false;
  // The texture's kind can be asked without binding it only with direct state access;
  // older contexts are trusted to hand a 2D texture.
  if (!GLEW_VERSION_4_5 && !GLEW_ARB_direct_state_access) return true;
  GLint target = 0;
  glGetTextureParameteriv(input.Handle, GL_TEXTURE_TARGET, &target);
  return target == GL_TEXTURE_2D;
}

bool CanDrawIntoBoundFramebuffer() {
  return glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace fx
