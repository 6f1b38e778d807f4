/*
 * Uploads six interleaved vertices once and draws them as two triangles on each Draw. The vertex
 * array keeps the attribute layout and its buffer, so drawing binds nothing else, and Draw does
 * nothing while there is no vertex array.
 */
#include "ScreenQuad.h"

#include "Scopes.h"

namespace ffglex {
namespace {

// x, y, u, v per vertex.
constexpr GLfloat kVertices[] = {
    -1.f, -1.f, 0.f, 0.f,  1.f, -1.f, 1.f, 0.f,  1.f, 1.f, 1.f, 1.f,
    -1.f, -1.f, 0.f, 0.f,  1.f, 1.f,  1.f, 1.f,  -1.f, 1.f, 0.f, 1.f,
};

}  // namespace

void FFGLScreenQuad::Initialise() {
  Release();
  vao_.Create();
  vertices_.Create();
  ScopedVAOBinding vaoBinding(vao_.Name());
  ScopedBufferBinding bufferBinding(GL_ARRAY_BUFFER, vertices_.Name());
  glBufferData(GL_ARRAY_BUFFER, sizeof kVertices, kVertices, GL_STATIC_DRAW);
  const GLsizei stride = 4 * sizeof(GLfloat);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  // A vertex takes 16 bytes: two floats of position at byte 0, then the texture coordinate at byte
  // 8.
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(2 * sizeof(GLfloat)));
}

void FFGLScreenQuad::Draw() const {
  if (!vao_) return;
  ScopedVAOBinding vaoBinding(vao_.Name());
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

void FFGLScreenQuad::Release() {
  vao_.Release();
  vertices_.Release();
}

}  // namespace ffglex
