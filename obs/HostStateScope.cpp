/*
 * Takes OBS's GL state over for the lifetime of one object: the constructor reads each value and
 * then sets a fixed default, and the destructor writes the saved values back. The members hold
 * names and enums that mean something only in the context they were read from, so that context
 * must be current at both ends. A further piece of state needs its query, its default and its
 * restore added together, with the query before the line that changes it.
 */
#include "HostStateScope.h"

namespace obsfront {
namespace {

// GL has no call that takes the on/off state as an argument, so an answer saved from glIsEnabled
// is turned back into one of two calls here.
void SetEnabled(GLenum capability, GLboolean on) {
  if (on)
    glEnable(capability);
  else
    glDisable(capability);
}

}  // namespace

HostStateScope::HostStateScope() {
  glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
  // Read before the loop below moves it. The value is an enum, not an index: with unit 3 active it
  // is GL_TEXTURE0 + 3, which the destructor can hand straight to glActiveTexture.
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit_);
  // The element buffer binding belongs to the vertex array object and comes back with it; the
  // GL_ARRAY_BUFFER binding does not, hence its own query.
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
  glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &uniformBuffer_);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer_);
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer_);
  for (int unit = 0; unit < kUnits; ++unit) {
    // Both binding queries answer for the active unit only, so each unit is made active first.
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &textures2D_[unit]);
    glGetIntegerv(GL_SAMPLER_BINDING, &samplers_[unit]);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Takes the plain unit index, not GL_TEXTURE0 + unit. A sampler object left bound would
    // override the filtering and wrapping set on the engine's own textures.
    glBindSampler(GLuint(unit), 0);
  }
  // The loop ends with unit 15 active.
  glActiveTexture(GL_TEXTURE0);
  blend_ = glIsEnabled(GL_BLEND);
  depthTest_ = glIsEnabled(GL_DEPTH_TEST);
  cull_ = glIsEnabled(GL_CULL_FACE);
  scissor_ = glIsEnabled(GL_SCISSOR_TEST);
  stencil_ = glIsEnabled(GL_STENCIL_TEST);
  srgbWrites_ = glIsEnabled(GL_FRAMEBUFFER_SRGB);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask_);
  glGetBooleanv(GL_COLOR_WRITEMASK, colourMask_);
  glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRGB_);
  glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRGB_);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha_);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha_);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquationRGB_);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquationAlpha_);
  glGetIntegerv(GL_DEPTH_FUNC, &depthFunc_);
  glGetIntegerv(GL_FRONT_FACE, &frontFace_);
  // The query can write two values, front and back, so it needs an array.
  glGetIntegerv(GL_POLYGON_MODE, polygonMode_);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment_);
  glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment_);

  // The FFGL host's default state.
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  // With an unpack buffer bound, the pixel pointer of a texture upload would be read as an offset
  // into that buffer.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_FRAMEBUFFER_SRGB);  // the engine's values are written as they are
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBlendFunc(GL_ONE, GL_ZERO);
  glBlendEquation(GL_FUNC_ADD);
  glDepthFunc(GL_LESS);
  glFrontFace(GL_CCW);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // Rows start at multiples of 4 bytes: an RGB row of 5 pixels, 15 bytes, takes 16.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

HostStateScope::~HostStateScope() {
  for (int unit = 0; unit < kUnits; ++unit) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, GLuint(textures2D_[unit]));
    glBindSampler(GLuint(unit), GLuint(samplers_[unit]));
  }
  // Only after the loop, which would otherwise leave unit 15 active.
  glActiveTexture(GLenum(activeUnit_));
  glUseProgram(GLuint(program_));
  glBindVertexArray(GLuint(vertexArray_));
  glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer_));
  glBindBuffer(GL_UNIFORM_BUFFER, GLuint(uniformBuffer_));
  glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer_));
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(unpackBuffer_));
  SetEnabled(GL_BLEND, blend_);
  SetEnabled(GL_DEPTH_TEST, depthTest_);
  SetEnabled(GL_CULL_FACE, cull_);
  SetEnabled(GL_SCISSOR_TEST, scissor_);
  SetEnabled(GL_STENCIL_TEST, stencil_);
  SetEnabled(GL_FRAMEBUFFER_SRGB, srgbWrites_);
  glDepthMask(depthMask_);
  glColorMask(colourMask_[0], colourMask_[1], colourMask_[2], colourMask_[3]);
  glBlendFuncSeparate(GLenum(blendSrcRGB_), GLenum(blendDstRGB_), GLenum(blendSrcAlpha_),
                      GLenum(blendDstAlpha_));
  glBlendEquationSeparate(GLenum(blendEquationRGB_), GLenum(blendEquationAlpha_));
  glDepthFunc(GLenum(depthFunc_));
  glFrontFace(GLenum(frontFace_));
  glPolygonMode(GL_FRONT_AND_BACK, GLenum(polygonMode_[0]));
  glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment_);
  glPixelStorei(GL_PACK_ALIGNMENT, packAlignment_);
}

}  // namespace obsfront
