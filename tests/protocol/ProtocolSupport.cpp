/*
 * Gives the tests a current GL context, plugins loaded into it, a test picture, lists of the GL
 * objects alive, and a float render target to read back. A GL context must be current before a
 * FloatTarget is made, used or destroyed, and MainContext sees to that. The public Process
 * overloads all end in the private one, which draws into the target's framebuffer; Pixel and
 * Pixels then read the same framebuffer.
 */
#include "ProtocolSupport.h"

#include <GL/glew.h>

#include <cstring>

namespace protocol_test {

host::GLContext& MainContext() {
  // Created on the first call and kept until the program exits. Later calls only make it current
  // again, which brings a test back from another context.
  static std::unique_ptr<host::GLContext> context = host::GLContext::Create();
  context->MakeCurrent();
  return *context;
}

std::unique_ptr<host::Plugin> LoadChecked(const std::string& path) {
  MainContext();
  return host::Plugin::Load(path, true);
}

host::Image Gradient(host::Size size) {
  host::Image image(size.width, size.height);
  for (uint32_t y = 0; y < size.height; ++y)
    for (uint32_t x = 0; x < size.width; ++x) {
      uint8_t* p = image.Pixel(x, y);
      // Scaled so that the last column gets exactly 255: at width 32, x = 16 gives 4080 / 31 = 131
      // and x = 31 gives 255. Both dimensions must be at least 2, or the divisor is zero.
      p[0] = uint8_t(x * 255 / (size.width - 1));
      p[1] = uint8_t(y * 255 / (size.height - 1));
      p[2] = uint8_t((x + y) % 256);
      p[3] = 255;
    }
  return image;
}

std::set<unsigned> LivePrograms() {
  std::set<unsigned> programs;
  for (GLuint name = 1; name < 2048; ++name)
    if (glIsProgram(name)) programs.insert(name);
  return programs;
}

std::set<std::string> LiveObjects() {
  struct Kind {
    const char* word;
    GLboolean (*is)(GLuint);
  };
  // GLEW keeps most of these functions in pointers filled at its initialisation, so the table is
  // built on each call and needs GLEW initialised first.
  const Kind kinds[] = {{"texture", glIsTexture},         {"framebuffer", glIsFramebuffer},
                        {"program", glIsProgram},         {"buffer", glIsBuffer},
                        {"vertex array", glIsVertexArray}, {"query", glIsQuery}};
  std::set<std::string> objects;
  for (const Kind& kind : kinds)
    for (GLuint name = 1; name < 2048; ++name)
      if (kind.is(name)) objects.insert(std::string(kind.word) + " " + std::to_string(name));
  return objects;
}

FloatTarget::FloatTarget(host::Size size, Format format) : size_(size) {
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, format == Format::RGBA16F ? GL_RGBA16F : GL_RGBA32F,
               GLsizei(size.width), GLsizei(size.height), 0,
               GL_RGBA, GL_FLOAT, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

FloatTarget::~FloatTarget() {
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteTextures(1, &texture_);
}

uint32_t FloatTarget::Process(host::Plugin& plugin, void* instance,
                              const host::InputTexture& input) {
  return Process(plugin, instance, input, {0, 0, int(size_.width), int(size_.height)});
}

void FloatTarget::Fill(const std::array<float, 4>& value) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glClearColor(value[0], value[1], value[2], value[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  // Back to GL's default, so that the marker colour does not leak into a later clear that relies
  // on it.
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

uint32_t FloatTarget::Process(host::Plugin& plugin, void* instance,
                              const host::InputTexture& input,
                              const std::array<int, 4>& viewport) {
  return Process(plugin, instance, input.Record(), viewport);
}

uint32_t FloatTarget::Process(host::Plugin& plugin, void* instance, FFGLTextureStruct input) {
  return Process(plugin, instance, input, {0, 0, int(size_.width), int(size_.height)});
}

uint32_t FloatTarget::Process(host::Plugin& plugin, void* instance, FFGLTextureStruct record,
                              const std::array<int, 4>& viewport) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  FFGLTextureStruct* inputs[] = {&record};
  // The record and the input list are locals, so these pointers hold only during the call. The
  // framebuffer name goes along so that a plugin drawing offscreen can return to this target.
  ProcessOpenGLStruct frame{1, inputs, framebuffer_};
  const uint32_t answer = plugin.Call(FF_PROCESS_OPENGL, Pointer(&frame), instance).UIntValue;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return answer;
}

std::array<float, 4> FloatTarget::Pixel(uint32_t x, uint32_t y) const {
  std::array<float, 4> value{};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glReadPixels(GLint(x), GLint(y), 1, 1, GL_RGBA, GL_FLOAT, value.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return value;
}

std::vector<float> FloatTarget::Pixels() const {
  // Pixel (x, y) starts at (y * width + x) * 4: in a target 16 wide, (3, 2) starts at 140.
  std::vector<float> values(size_t(size_.width) * size_.height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glReadPixels(0, 0, GLsizei(size_.width), GLsizei(size_.height), GL_RGBA, GL_FLOAT, values.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return values;
}

float AsFloat(FFMixed answer) {
  float value;
  // Copies the bits without converting the number: 0x3F800000 becomes 1.0.
  std::memcpy(&value, &answer.UIntValue, sizeof value);
  return value;
}

}  // namespace protocol_test
