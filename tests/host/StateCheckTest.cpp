/*
 * Tests that the state check reports a changed piece of GL state in words, and that the host's own
 * GL helpers cause no such report. The fixture records a baseline state when it is built, and
 * every comparison is made against that record. One test runs a table of deliberate changes,
 * making, checking and undoing each in turn; the other runs upload, resize, copy, clear and read,
 * comparing after each stage. The GL context is shared by the whole test process, so state left
 * changed here would carry over into later tests.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>

#include "CopyPass.h"
#include "HostTextures.h"
#include "StateCheck.h"
#include "TestSupport.h"

namespace host {
namespace {

class StateCheckTest : public ::testing::Test {
 protected:
  // Declared first because members are initialised in order: this makes the context current before
  // the members below are built.
  GLContext& context_ = test::Context();
  StateCheck check_;
  // The baseline, taken anew for each test before its body runs. Undo steps also read it for
  // values that have no fixed default, such as the viewport.
  HostState expected_ = HostState::Current();
};

struct Fault {
  const char* name;
  // `undo` must put back exactly what `make` changed, as the next row starts from the state it
  // leaves.
  std::function<void()> make, undo;
  // Searched for as a part of the report, so a row may give only the beginning, as "read
  // framebuffer is" does.
  std::string expected;
};

// Texture 0 unbinds, so the same helper makes and undoes a fault. Unit 0 is made active again
// because the active unit is itself checked, and leaving it at 3 would be a second change beside
// the binding.
void OnUnit(GLuint unit, GLenum target, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(target, texture);
  glActiveTexture(GL_TEXTURE0);
}

// An empty string means no change. The other tests rely on this answer for an untouched context.
TEST_F(StateCheckTest, CleanContextHasNoChange) { EXPECT_EQ(check_.FirstChange(expected_), ""); }

// Each fault is made, named by the check, and undone, after which the state is clean again.
TEST_F(StateCheckTest, NamesEachKindOfChange) {
  // A texture keeps the target it was first bound to, so each target gets its own.
  GLuint textures[3] = {}, buffer = 0, vertexArray = 0, framebuffer = 0;
  glGenTextures(3, textures);
  const GLuint texture = textures[0], volume = textures[1], layers = textures[2];
  glGenBuffers(1, &buffer);
  glGenVertexArrays(1, &vertexArray);
  glGenFramebuffers(1, &framebuffer);
  // glUseProgram accepts only a successfully linked program, so a minimal one is built; nothing is
  // drawn with it.
  const GLuint program = glCreateProgram();
  const char* vertex = "#version 410 core\nvoid main() { gl_Position = vec4(0.0); }\n";
  const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
  glShaderSource(shader, 1, &vertex, nullptr);
  glCompileShader(shader);
  glAttachShader(program, shader);
  glLinkProgram(program);
  // The shader is only marked for deletion while attached, and goes when the program is deleted.
  glDeleteShader(shader);
  GLint units = 0;
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
  // Units count from 0, so with 80 units the last is 79. Using it shows that the check reaches the
  // end of the range.
  const GLuint lastUnit = GLuint(units - 1);
  const std::string number = std::to_string(texture);

  // GL chooses the object names, so expected texts are put together at run time: texture 5 gives
  // "texture unit 3 has GL_TEXTURE_2D bound (texture 5)". The lambdas capture locals by reference
  // and must run within this test. The last row has an empty undo because reading a GL error
  // clears it, which the check does in reporting it.
  const Fault faults[] = {
      {"2D texture on unit 3", [&] { OnUnit(3, GL_TEXTURE_2D, texture); }, [&] { OnUnit(3, GL_TEXTURE_2D, 0); },
       "texture unit 3 has GL_TEXTURE_2D bound (texture " + number + ")"},
      {"3D texture on unit 0", [&] { OnUnit(0, GL_TEXTURE_3D, volume); },
       [&] { OnUnit(0, GL_TEXTURE_3D, 0); }, "texture unit 0 has GL_TEXTURE_3D bound"},
      {"2D array on the last unit", [&] { OnUnit(lastUnit, GL_TEXTURE_2D_ARRAY, layers); },
       [&] { OnUnit(lastUnit, GL_TEXTURE_2D_ARRAY, 0); },
       "texture unit " + std::to_string(lastUnit) + " has GL_TEXTURE_2D_ARRAY bound"},
      {"active unit", [] { glActiveTexture(GL_TEXTURE1); }, [] { glActiveTexture(GL_TEXTURE0); },
       "active texture unit is 1"},
      {"program", [&] { glUseProgram(program); }, [] { glUseProgram(0); },
       "current program is " + std::to_string(program)},
      {"vertex array", [&] { glBindVertexArray(vertexArray); }, [] { glBindVertexArray(0); },
       "vertex array " + std::to_string(vertexArray) + " is bound"},
      {"array buffer", [&] { glBindBuffer(GL_ARRAY_BUFFER, buffer); }, [] { glBindBuffer(GL_ARRAY_BUFFER, 0); },
       "GL_ARRAY_BUFFER has buffer " + std::to_string(buffer) + " bound"},
      {"uniform buffer", [&] { glBindBuffer(GL_UNIFORM_BUFFER, buffer); },
       [] { glBindBuffer(GL_UNIFORM_BUFFER, 0); }, "GL_UNIFORM_BUFFER has buffer"},
      {"pixel unpack buffer", [&] { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer); },
       [] { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0); }, "GL_PIXEL_UNPACK_BUFFER has buffer"},
      {"transform feedback buffer", [&] { glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer); },
       [] { glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0); }, "GL_TRANSFORM_FEEDBACK_BUFFER has buffer"},
      {"polygon mode", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); },
       [] { glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); }, "polygon mode is GL_LINE"},
      {"culling", [] { glEnable(GL_CULL_FACE); }, [] { glDisable(GL_CULL_FACE); }, "culling is on"},
      {"front face", [] { glFrontFace(GL_CW); }, [] { glFrontFace(GL_CCW); }, "front face is GL_CW"},
      {"blending", [] { glEnable(GL_BLEND); }, [] { glDisable(GL_BLEND); }, "blending is on"},
      {"blend equation", [] { glBlendEquationSeparate(GL_FUNC_ADD, GL_MAX); },
       [] { glBlendEquation(GL_FUNC_ADD); }, "alpha blend equation is GL_MAX"},
      {"blend function", [] { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); },
       [] { glBlendFunc(GL_ONE, GL_ZERO); }, "colour blend source factor is GL_SRC_ALPHA"},
      {"alpha blend function", [] { glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); },
       [] { glBlendFunc(GL_ONE, GL_ZERO); }, "alpha blend destination factor is GL_ONE_MINUS_SRC_ALPHA"},
      {"depth test", [] { glEnable(GL_DEPTH_TEST); }, [] { glDisable(GL_DEPTH_TEST); }, "the depth test is on"},
      {"depth function", [] { glDepthFunc(GL_LEQUAL); }, [] { glDepthFunc(GL_LESS); },
       "depth function is GL_LEQUAL"},
      {"depth writes", [] { glDepthMask(GL_FALSE); }, [] { glDepthMask(GL_TRUE); }, "depth writes are off"},
      {"colour writes", [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE); },
       [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }, "colour writes are off for A"},
      {"draw framebuffer", [&] { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer); },
       [&] { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, expected_.drawFramebuffer); },
       "draw framebuffer is " + std::to_string(framebuffer) + ", expected " +
           std::to_string(expected_.drawFramebuffer)},
      {"read framebuffer", [&] { glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer); },
       [&] { glBindFramebuffer(GL_READ_FRAMEBUFFER, expected_.readFramebuffer); }, "read framebuffer is"},
      {"viewport", [] { glViewport(1, 2, 30, 40); },
       [&] { glViewport(expected_.viewport[0], expected_.viewport[1], expected_.viewport[2], expected_.viewport[3]); },
       "viewport is 1,2,30,40, expected "},
      {"clear colour", [] { glClearColor(0.5f, 0.f, 0.f, 1.f); },
       [&] {
         const auto& c = expected_.clearColour;
         glClearColor(c[0], c[1], c[2], c[3]);
       },
       "clear colour is 0.5,0,0,1, expected "},
      {"pending error", [] { glBindTexture(GL_TEXTURE_2D, 123456); }, [] {},
       "GL error GL_INVALID_OPERATION is pending"},
  };
  // One fault at a time, since the check reports a single change and a leftover could hide the
  // next.
  for (const Fault& fault : faults) {
    fault.make();
    EXPECT_NE(check_.FirstChange(expected_).find(fault.expected), std::string::npos)
        << fault.name << ": " << check_.FirstChange(expected_);
    fault.undo();
    EXPECT_EQ(check_.FirstChange(expected_), "") << "after undoing " << fault.name;
    // Catches an error raised by the undo or the check itself, and stops here so that it isn't
    // blamed on the next row.
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << fault.name;
  }
  // The undo steps have unbound all of these, so deleting them alters no binding.
  glDeleteProgram(program);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteVertexArrays(1, &vertexArray);
  glDeleteBuffers(1, &buffer);
  glDeleteTextures(3, textures);
}

// The host's own GL work must leave the state it hands the plugin untouched.
TEST_F(StateCheckTest, HostObjectsLeaveTheStateAsTheyFoundIt) {
  InputTexture input;
  HostFramebuffer target;
  CopyPass copy;
  input.Upload(test::DistinctPicture({8, 4}), 3);
  // Each stage is compared with the same baseline, so a lasting change shows up in later stages
  // too; the first failing label names the culprit.
  EXPECT_EQ(check_.FirstChange(expected_), "") << "upload";
  target.Resize({8, 4});
  EXPECT_EQ(check_.FirstChange(expected_), "") << "framebuffer creation";
  copy.Create();
  copy.Draw(input, target);
  EXPECT_EQ(check_.FirstChange(expected_), "") << "copy";
  target.Clear();
  target.Read();
  EXPECT_EQ(check_.FirstChange(expected_), "") << "clear and read";
  // Released while the fixture's context is still current, as GL objects can be deleted only
  // there.
  copy.Release();
  target.Release();
  input.Release();
}

}  // namespace
}  // namespace host
