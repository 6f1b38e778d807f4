/*
 * Compiles shader programs, makes float textures and framebuffers, and draws into them for tests
 * that read the result back as floats. The test fixture makes one shared context current before
 * each test; the objects and the two cached vertex arrays belong to it, so they must be made, used
 * and deleted while it is current. A test builds a program, sets its uniforms and samplers, draws
 * into a target with a quad or attribute-free instances, then reads the target. Draws go through
 * one template that saves the GL bindings it touches and puts them back, so that a draw does not
 * disturb the next.
 */
#include "GLTestSupport.h"

#include "GLContext.h"

#include <memory>
#include <regex>
#include <set>
#include <sstream>

namespace gltest {
namespace {

// The context is created on the first call and kept until the process exits. If creation throws,
// the static stays uninitialised and the next call tries again, so each test reports the failure
// for itself.
const host::GLContext& SharedContext() {
  static const std::unique_ptr<host::GLContext> context = host::GLContext::Create();
  return *context;
}

std::string InfoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // GL's length counts the closing null and is 0 for an empty log, so one byte is the least that
  // keeps &log[0] writable. Returning through c_str() then cuts the string at that null.
  std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
  if (isProgram) glGetProgramInfoLog(object, length, nullptr, &log[0]);
  else glGetShaderInfoLog(object, length, nullptr, &log[0]);
  return log.c_str();
}

// The source lines a compiler log refers to ("0:LINE(COLUMN)" or "0:LINE:"), numbered.
std::string LinesNamedIn(const std::string& log, const std::string& source) {
  std::set<int> wanted;
  // "0:12(5): error" gives 12. The word boundary keeps the 0 of "10:12(" from matching as source
  // string 0.
  const std::regex reference(R"(\b0:(\d+)[(:])");
  for (std::sregex_iterator it(log.begin(), log.end(), reference), end; it != end; ++it)
    wanted.insert(std::stoi((*it)[1]));
  std::istringstream lines(source);
  std::ostringstream out;
  std::string line;
  // Compilers count from 1 over the whole text handed to them, including any prelude in front of
  // the effect's code. The set prints a line once even when several messages name it.
  for (int number = 1; std::getline(lines, line); ++number)
    if (wanted.count(number)) out << number << ": " << line << "\n";
  return out.str();
}

// Returns 0 on failure, with `log` holding the stage, the compiler's message and the source lines
// it names; on success `log` is left alone.
GLuint CompileStage(GLenum stage, const std::string& source, std::string& log) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  const std::string glLog = InfoLog(shader, false);
  log = (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + std::string(" stage: ") + glLog +
        LinesNamedIn(glLog, source);
  glDeleteShader(shader);
  return 0;
}

// One full-screen quad as two triangles, made once for the shared context.
GLuint QuadVertexArray() {
  static const GLuint vertexArray = [] {
    // Each vertex is x, y, u, v: position in attribute 0, texture coordinate in attribute 1, 16
    // bytes apart with the coordinate 8 bytes in. Clip corner (-1, -1) has coordinate (0, 0), so
    // the picture's first row lands at the bottom.
    const float vertices[] = {-1, -1, 0, 0,  1, -1, 1, 0,  1, 1, 1, 1,
                              -1, -1, 0, 0,  1, 1, 1, 1,   -1, 1, 0, 1};
    GLuint array = 0, buffer = 0;
    glGenVertexArrays(1, &array);
    glGenBuffers(1, &buffer);
    glBindVertexArray(array);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glBindVertexArray(0);
    // The attribute pointers have already recorded the buffer in the vertex array, so unbinding it
    // here loses nothing.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return array;
  }();
  return vertexArray;
}

// A vertex array with no attributes, made once for the shared context.
GLuint EmptyVertexArray() {
  // A core profile refuses to draw with no vertex array bound, even when the vertex stage reads no
  // attributes.
  static const GLuint vertexArray = [] {
    GLuint array = 0;
    glGenVertexArrays(1, &array);
    return array;
  }();
  return vertexArray;
}

GLint Integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

}  // namespace

void GLTest::SetUp() {
  try {
    // Made current again for every test, since another test in the process may have left its own
    // context current.
    SharedContext().MakeCurrent();
  } catch (const std::exception& e) {
    FAIL() << "no headless GL context: " << e.what();
  }
}

Program::Program(const std::string& vertex, const std::string& fragment) {
  const GLuint vs = CompileStage(GL_VERTEX_SHADER, vertex, log);
  // The fragment stage is skipped once the vertex stage fails, so `log` keeps the first error.
  // glDeleteShader ignores the 0 that is then passed to it.
  const GLuint fs = vs ? CompileStage(GL_FRAGMENT_SHADER, fragment, log) : 0;
  if (!fs) {
    glDeleteShader(vs);
    return;
  }
  id = glCreateProgram();
  glAttachShader(id, vs);
  glAttachShader(id, fs);
  glLinkProgram(id);
  // Attached shaders are only marked for deletion here; GL frees them together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    // The log has to be read before the program is deleted, as it goes with it.
    log = "link: " + InfoLog(id, true);
    glDeleteProgram(id);
    id = 0;
  }
}

Program::~Program() { glDeleteProgram(id); }

void SetUniform(const Program& program, const char* name, float x) {
  // glProgramUniform needs no current program. A name the linker dropped as unused has location
  // -1, which GL ignores without an error.
  glProgramUniform1f(program.id, glGetUniformLocation(program.id, name), x);
}

void SetUniform(const Program& program, const char* name, float x, float y) {
  glProgramUniform2f(program.id, glGetUniformLocation(program.id, name), x, y);
}

void SetUniform(const Program& program, const char* name, float x, float y, float z, float w) {
  glProgramUniform4f(program.id, glGetUniformLocation(program.id, name), x, y, z, w);
}

// `unit` is the plain index, 0 for GL_TEXTURE0, and matches the position in the `textures` list
// given to a draw.
void SetSampler(const Program& program, const char* name, int unit) {
  glProgramUniform1i(program.id, glGetUniformLocation(program.id, name), unit);
}

FloatTexture::FloatTexture(int width, int height, const std::vector<float>& texels,
                           GLint filter, GLint wrap, GLenum format)
    : width(width), height(height) {
  const GLint previous = Integer(GL_TEXTURE_BINDING_2D);
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // Empty `texels` means a texture of zeros; a null pointer would leave its contents undefined.
  // Otherwise `texels` must hold four floats per texel whatever `format` is, as GL reads width *
  // height * 4 of them.
  const std::vector<float> zeros(texels.empty() ? size_t(width) * size_t(height) * 4 : 0, 0.f);
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, GL_RGBA, GL_FLOAT,
               texels.empty() ? zeros.data() : texels.data());
  // Only level 0 exists, so `filter` must be one without mipmaps; GL's default minifying filter
  // would leave the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glBindTexture(GL_TEXTURE_2D, previous);
}

FloatTexture::~FloatTexture() { glDeleteTextures(1, &id); }

FloatTarget::FloatTarget(int width, int height, GLenum format, GLint filter)
    : texture(width, height, {}, filter, GL_CLAMP_TO_EDGE, format) {
  const GLint previous = Integer(GL_FRAMEBUFFER_BINDING);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id, 0);
  // An incomplete framebuffer fails the test but does not stop it, so later errors may follow from
  // this one.
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  glBindFramebuffer(GL_FRAMEBUFFER, previous);
}

FloatTarget::~FloatTarget() { glDeleteFramebuffers(1, &framebuffer); }

// Rows come bottom first, four floats per pixel: in a target 4 wide, the red of pixel (1, 2) is at
// (2 * 4 + 1) * 4 = 36.
std::vector<float> FloatTarget::Read() const {
  std::vector<float> pixels(static_cast<size_t>(texture.width) * texture.height * 4);
  const GLint previous = Integer(GL_READ_FRAMEBUFFER_BINDING);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glReadPixels(0, 0, texture.width, texture.height, GL_RGBA, GL_FLOAT, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, previous);
  return pixels;
}

namespace {

// Draws with `program` into `target`, `textures[k]` bound on unit k and `vertexArray`
// bound, then puts back every binding and the blending it changed.
template <typename Draw>
void DrawWith(const Program& program, const FloatTarget& target,
              const std::vector<GLuint>& textures, GLuint vertexArray, const Blending& blending,
              Draw draw) {
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  const GLint drawFramebuffer = Integer(GL_DRAW_FRAMEBUFFER_BINDING);
  const GLint currentProgram = Integer(GL_CURRENT_PROGRAM);
  const GLint boundVertexArray = Integer(GL_VERTEX_ARRAY_BINDING);
  // Saved before the loop below, which changes the active unit.
  const GLint activeUnit = Integer(GL_ACTIVE_TEXTURE);
  std::vector<GLint> boundTextures;
  for (size_t unit = 0; unit < textures.size(); ++unit) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    boundTextures.push_back(Integer(GL_TEXTURE_BINDING_2D));
    glBindTexture(GL_TEXTURE_2D, textures[unit]);
  }
  if (blending.on) {
    glEnable(GL_BLEND);
    glBlendEquation(blending.equation);
    glBlendFunc(blending.source, blending.destination);
  }

  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
  glViewport(0, 0, target.texture.width, target.texture.height);
  glUseProgram(program.id);
  glBindVertexArray(vertexArray);
  draw();

  if (blending.on) {  // back to GL's defaults, which the tests keep
    glDisable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ZERO);
  }
  glBindVertexArray(GLuint(boundVertexArray));
  glUseProgram(GLuint(currentProgram));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  for (size_t unit = 0; unit < textures.size(); ++unit) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, GLuint(boundTextures[unit]));
  }
  // Comes last because restoring the textures moves the active unit again.
  glActiveTexture(GLenum(activeUnit));
}

}  // namespace

void DrawQuad(const Program& program, const FloatTarget& target,
              const std::vector<GLuint>& textures) {
  DrawWith(program, target, textures, QuadVertexArray(), Blending{},
           [] { glDrawArrays(GL_TRIANGLES, 0, 6); });
}

void DrawInstances(const Program& program, const FloatTarget& target,
                   const std::vector<GLuint>& textures, int vertices, int instances,
                   const Blending& blending) {
  // With no attributes enabled, the vertex stage has to work out its positions from gl_VertexID
  // and gl_InstanceID. `vertices` counts those of one instance, three to a triangle.
  DrawWith(program, target, textures, EmptyVertexArray(), blending,
           [&] { glDrawArraysInstanced(GL_TRIANGLES, 0, vertices, instances); });
}

}  // namespace gltest
