// The part of a GL context's state that OBS sets and caches and the engine must hand
// back, read from the current context, with the first difference named.
#pragma once

#include <GL/glew.h>

#include <array>
#include <sstream>
#include <string>

namespace obstest {

// Reads the bindings, viewport, blend factors and enable flags of the current GL context into a
// plain value, and compares two such values as text. A caller takes one snapshot before the
// drawing under test and another after it, in the same context, then calls Difference on the
// earlier one. Object names are compared, not what the objects contain, and textures and samplers
// only on the first kUnits units.
constexpr int kUnits = 6;

struct GLState {
  GLint drawFramebuffer, readFramebuffer, program, activeUnit, vertexArray, arrayBuffer;
  std::array<GLint, kUnits> textures, samplers;
  std::array<GLint, 4> viewport;
  GLboolean blend, srgbWrites, scissor;
  GLint blendSrc, blendDst, blendSrcAlpha, blendDstAlpha;

  static GLState Current() {
    // Zeroed first, because a query that GL rejects writes nothing.
    GLState s{};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    // Read before the loop below changes it; the value is an enum such as GL_TEXTURE3, not the
    // index 3.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeUnit);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
    for (int unit = 0; unit < kUnits; ++unit) {
      // Both binding queries answer for the active unit only.
      glActiveTexture(GLenum(GL_TEXTURE0 + unit));
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.textures[size_t(unit)]);
      glGetIntegerv(GL_SAMPLER_BINDING, &s.samplers[size_t(unit)]);
    }
    // Puts the caller's unit back, so taking a snapshot changes no state.
    glActiveTexture(GLenum(s.activeUnit));
    glGetIntegerv(GL_VIEWPORT, s.viewport.data());
    s.blend = glIsEnabled(GL_BLEND);
    s.srgbWrites = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    s.scissor = glIsEnabled(GL_SCISSOR_TEST);
    // Colour and alpha factors are read apart, so that glBlendFuncSeparate can restore all four.
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrc);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDst);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendDstAlpha);
    return s;
  }

  // The first difference, named; empty when the same.
  std::string Difference(const GLState& o) const {
    // Differences add up in the order checked: a changed program and viewport give "program 7
    // instead of 3; viewport; ".
    std::ostringstream d;
    if (drawFramebuffer != o.drawFramebuffer || readFramebuffer != o.readFramebuffer) d << "framebuffer bindings; ";
    if (program != o.program) d << "program " << o.program << " instead of " << program << "; ";
    if (activeUnit != o.activeUnit) d << "active texture unit; ";
    if (vertexArray != o.vertexArray || arrayBuffer != o.arrayBuffer) d << "vertex array or buffer; ";
    for (int u = 0; u < kUnits; ++u) {
      if (textures[size_t(u)] != o.textures[size_t(u)]) d << "texture on unit " << u << "; ";
      if (samplers[size_t(u)] != o.samplers[size_t(u)]) d << "sampler on unit " << u << "; ";
    }
    if (viewport != o.viewport) d << "viewport; ";
    // Factors count even while blending is off, since GL keeps them for the next enable.
    if (blend != o.blend || blendSrc != o.blendSrc || blendDst != o.blendDst || blendSrcAlpha != o.blendSrcAlpha ||
        blendDstAlpha != o.blendDstAlpha)
      d << "blending; ";
    if (srgbWrites != o.srgbWrites) d << "sRGB writes; ";
    if (scissor != o.scissor) d << "scissor test; ";
    return d.str();
  }
};

}  // namespace obstest
