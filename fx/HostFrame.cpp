#include "HostFrame.h"

#include <GL/glew.h>

#include "FrameTextures.h"

namespace fx {

bool IsUsableInput(const FFGLTextureStruct& input, const ffglex::ContextFeatures& context) {
  const auto side = [&](uint32_t picture, uint32_t allocated) {
    return allocated >= 1 && allocated <= uint32_t(context.maxTextureSize) && picture <= allocated;
  };
  if (!side(input.Width, input.HardwareWidth) || !side(input.Height, input.HardwareHeight))
    return false;
  if (input.Handle == 0 || !glIsTexture(input.Handle)) return false;
  // One of the frames' own targets: the name was meant for another context.
  if (FrameTextures::Holds(input.Handle)) return false;
  if (!context.textureQueries) {
    // Without direct state access the kind shows in whether a 2D binding takes. Binding a
    // texture of another kind fails with an error, taken here so that the host is not
    // handed it (an error the host itself left pending is taken in its place).
    GLint bound = 0;
    glBindTexture(GL_TEXTURE_2D, input.Handle);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (GLuint(bound) == input.Handle) return true;
    glGetError();
    return false;
  }
  GLint target = 0;
  glGetTextureParameteriv(input.Handle, GL_TEXTURE_TARGET, &target);
  return target == GL_TEXTURE_2D;
}

bool CanDrawIntoBoundFramebuffer() {
  return glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace fx
