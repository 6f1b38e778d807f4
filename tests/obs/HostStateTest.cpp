// The engine on OBS's context gives back OBS's GL state: OBS leaves its render target,
// program, textures and sampler objects bound, blending and sRGB writes on, and caches
// some of it, so a frame must hand back exactly what it found. Run in libobs's own
// OpenGL context with a state of OBS's kind set up by hand.
#include "EngineRunner.h"  // GLEW first

#include <gtest/gtest.h>

#include <obs.h>

#include <string>
#include <vector>

#include "GLState.h"
#include "Image.h"
#include "Platform.h"

namespace obstest {
namespace {

constexpr uint32_t kWidth = 64, kHeight = 36;

GLuint LinkedProgram() {
  const char* vertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
  const char* fragment = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  const GLuint program = glCreateProgram();
  for (auto [kind, text] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    glDeleteShader(shader);
  }
  glLinkProgram(program);
  return program;
}

TEST(HostStateTest, AFrameHandsOBSBackItsOwnGLState) {
  obs_enter_graphics();
  ASSERT_TRUE(platform::LoadGLEntryPoints());
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 4 == 3 ? 255 : (i * 7) % 251);
  const uint8_t* levels[] = {pixels.data()};
  gs_texture_t* input = gs_texture_create(kWidth, kHeight, GS_RGBA, 1, levels, 0);
  gs_texrender_t* target = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
  ASSERT_TRUE(gs_texrender_begin(target, kWidth, kHeight));

  // OBS caches what it bound: the test puts back what OBS had before it.
  const GLState obs = GLState::Current();

  // OBS's kind of state on top of its render target and viewport.
  const GLuint program = LinkedProgram();
  GLuint textures[kUnits], samplers[kUnits];
  glGenTextures(kUnits, textures);
  glGenSamplers(kUnits, samplers);
  for (int unit = 0; unit < kUnits; ++unit) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, textures[unit]);
    glBindSampler(GLuint(unit), samplers[unit]);
  }
  glActiveTexture(GL_TEXTURE3);
  glUseProgram(program);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_FRAMEBUFFER_SRGB);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  const GLState before = GLState::Current();

  obsfront::EngineRunner engine;
  engine.SetValues({{0, 1.f}});  // Shatter
  const GLuint inputName = *static_cast<GLuint*>(gs_texture_get_obj(input));
  const bool drawn = engine.DrawAtTime(inputName, int(kWidth), int(kHeight), 0.6);
  const GLState after = GLState::Current();
  const GLenum error = glGetError();
  EXPECT_TRUE(drawn);
  EXPECT_EQ(before.Difference(after), "");
  EXPECT_EQ(error, GLenum(GL_NO_ERROR));

  // The frame went into OBS's render target, whole (no scissor, no blending applied).
  std::vector<uint8_t> frame(pixels.size());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(after.drawFramebuffer));
  glReadPixels(0, 0, GLsizei(kWidth), GLsizei(kHeight), GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
  int lit = 0;
  for (size_t i = 0; i < frame.size(); i += 4) lit += frame[i + 3] > 0;
  EXPECT_GT(lit, int(kWidth * kHeight) / 4);

  engine.Release();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(obs.readFramebuffer));
  glUseProgram(GLuint(obs.program));
  obs.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
  obs.srgbWrites ? glEnable(GL_FRAMEBUFFER_SRGB) : glDisable(GL_FRAMEBUFFER_SRGB);
  obs.scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
  glBlendFuncSeparate(GLenum(obs.blendSrc), GLenum(obs.blendDst), GLenum(obs.blendSrcAlpha),
                      GLenum(obs.blendDstAlpha));
  for (int unit = 0; unit < kUnits; ++unit) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, GLuint(obs.textures[size_t(unit)]));
    glBindSampler(GLuint(unit), GLuint(obs.samplers[size_t(unit)]));
  }
  glActiveTexture(GLenum(obs.activeUnit));
  glDeleteTextures(kUnits, textures);
  glDeleteSamplers(kUnits, samplers);
  glDeleteProgram(program);
  gs_texrender_end(target);
  gs_texrender_destroy(target);
  gs_texture_destroy(input);
  obs_leave_graphics();
}

}  // namespace
}  // namespace obstest
