/*
 * Builds a small program and uses it to draw an input texture over a host framebuffer with one
 * triangle. Create must run before Draw, and Release must be called explicitly while the context
 * is current, since no destructor does it.
 */
#include "CopyPass.h"

#include <GL/glew.h>

#include <stdexcept>
#include <string>

#include "shaders/Copy.h"
#include "shaders/HostTriangle.h"

namespace host {
namespace {

GLuint CompileStage(GLenum stage, const char* source) {
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    glDeleteShader(shader);
    throw std::runtime_error(std::string("copy shader does not compile: ") + log);
  }
  return shader;
}

}  // namespace

void CopyPass::Create() {
  GLuint vertex = CompileStage(GL_VERTEX_SHADER, kHostTriangleVS);
  GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, kCopyFS);
  program_ = glCreateProgram();
  glAttachShader(program_, vertex);
  glAttachShader(program_, fragment);
  glLinkProgram(program_);
  // Attached shaders are only marked for deletion here and go away with the program.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    Release();
    throw std::runtime_error("copy shader does not link");
  }
  maxUV_ = glGetUniformLocation(program_, "maxUV");
  glGenVertexArrays(1, &vertexArray_);
}

void CopyPass::Release() {
  if (program_) glDeleteProgram(program_);
  if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
  // Zeroed names make a second Release harmless and let Create be called again.
  program_ = vertexArray_ = 0;
}

void CopyPass::Draw(const InputTexture& input, const HostFramebuffer& target) const {
  const FFGLTextureStruct picture = input.Record();
  FramebufferScope bound(target);
  glUseProgram(program_);
  // Limits sampling to the part of the texture that holds the picture: 1920 pixels in a 2048 wide
  // texture give 0.9375. The float cast prevents an integer division.
  glUniform2f(maxUV_, float(picture.Width) / picture.HardwareWidth,
              float(picture.Height) / picture.HardwareHeight);
  glBindVertexArray(vertexArray_);
  // The sampler uniform is never set, so it reads unit 0, which must be the active unit.
  glBindTexture(GL_TEXTURE_2D, input.Name());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace host
