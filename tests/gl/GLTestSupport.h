// Support for tests that need GL: one shared headless context per test binary, programs
// whose failures read well, float textures and targets, a full-screen draw and readback.
// Objects here release themselves on destruction, with the shared context current.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gltest {

// Base fixture: makes the binary's headless GL context current, creating it on first use.
class GLTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

// A linked program. On failure `id` is 0 and `log` names the failing stage with the GL
// log and the source lines the log points at.
struct Program {
  Program(const std::string& vertex, const std::string& fragment);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  GLuint id = 0;
  std::string log;
};

// Uniforms of `program` by name; names the program does not use are ignored, as in GL.
void SetUniform(const Program& program, const char* name, float x);
void SetUniform(const Program& program, const char* name, float x, float y);
void SetUniform(const Program& program, const char* name, float x, float y, float z, float w);
void SetSampler(const Program& program, const char* name, int unit);

// A float texture (RGBA32F unless `format` says otherwise) from width × height × 4 floats,
// rows bottom-up.
struct FloatTexture {
  FloatTexture(int width, int height, const std::vector<float>& texels,
               GLint filter = GL_NEAREST, GLint wrap = GL_CLAMP_TO_EDGE,
               GLenum format = GL_RGBA32F);
  ~FloatTexture();
  FloatTexture(const FloatTexture&) = delete;
  FloatTexture& operator=(const FloatTexture&) = delete;

  GLuint id = 0;
  int width;
  int height;
};

// A float texture (RGBA32F unless `format` says otherwise) with its framebuffer, to draw
// into and read back; it starts cleared to 0.
struct FloatTarget {
  explicit FloatTarget(int width, int height, GLenum format = GL_RGBA32F, GLint filter = GL_NEAREST);
  ~FloatTarget();
  FloatTarget(const FloatTarget&) = delete;
  FloatTarget& operator=(const FloatTarget&) = delete;

  // width × height × 4 floats, rows bottom-up (a one-channel target reads 0, 0, 1 after r).
  std::vector<float> Read() const;

  FloatTexture texture;
  GLuint framebuffer = 0;
};

// Draws one full-screen quad (attribute 0: position, 1: uv over 0..1) with `program` into
// `target`, with `textures[k]` bound on unit k, then puts back every binding it changed.
void DrawQuad(const Program& program, const FloatTarget& target,
              const std::vector<GLuint>& textures = {});

// How a draw blends into draw buffer 0: off, or on with one equation and factors for
// colour and alpha.
struct Blending {
  bool on = false;
  GLenum equation = GL_FUNC_ADD;
  GLenum source = GL_ONE, destination = GL_ZERO;
};

// Draws `instances` instances of `vertices` vertices as triangles with `program`, whose
// vertex stage makes them from gl_VertexID and gl_InstanceID (the vertex array has no
// attributes), into `target` as `DrawQuad` does, blending as `blending` says.
void DrawInstances(const Program& program, const FloatTarget& target,
                   const std::vector<GLuint>& textures, int vertices, int instances,
                   const Blending& blending = {});

}  // namespace gltest
