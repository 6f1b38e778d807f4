/*
 * Turns shader text into a linked program, or borrows an equal one from the installed sharing.
 * Compile empties the object, asks the sharing, and on a miss compiles the stages, links them and
 * adds the result there. Uniform lookups go through uniforms_, which points at the shared entry's
 * table or the object's own, so Release has to set it back whenever the program goes.
 */
#include "Shader.h"

#include "GLObjects.h"
#include "Platform.h"

namespace ffglex {
namespace {

ProgramSharing* gProgramSharing = nullptr;

std::string InfoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // At least one byte, so an object without a log yields a lone terminator that is cut to an empty
  // string below.
  std::string log(size_t(length > 0 ? length : 1), '\0');
  if (isProgram)
    glGetProgramInfoLog(object, length, nullptr, log.data());
  else
    glGetShaderInfoLog(object, length, nullptr, log.data());
  // GL counts the terminator in the length; without the cut it would stay in the logged text.
  log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
  return log;
}

const char* StageLabel(GLenum stage) {
  switch (stage) {
    case GL_VERTEX_SHADER: return "Vertex Shader error: ";
    case GL_GEOMETRY_SHADER: return "Geometry Shader error: ";
    default: return "Fragment Shader error: ";
  }
}

std::string ProgramKey(const std::string& vertex, const std::string& geometry,
                       const std::string& fragment, const std::vector<std::string>& varyings) {
  // The separators keep stages apart: vertex "a" with geometry "b" must not share a key with
  // vertex "ab" and no geometry. Varyings belong to the key because they change the linked
  // program.
  std::string key = vertex + '\x01' + geometry + '\x01' + fragment + '\x01';
  for (const std::string& varying : varyings) key += varying + '\x02';
  return key;
}

}  // namespace

// Only the pointer is kept, so the sharing must outlive every shader object that holds one of its
// entries: their Release calls through it.
void InstallProgramSharing(ProgramSharing* sharing) {
  gProgramSharing = sharing;
}

ProgramSharing* InstalledProgramSharing() {
  return gProgramSharing;
}

void FFGLShader::SetTransformFeedbackVaryings(std::vector<std::string> varyings) {
  varyings_ = std::move(varyings);
}

bool FFGLShader::Compile(const std::string& vertexSource, const std::string& fragmentSource) {
  return Compile(vertexSource, std::string(), fragmentSource);
}

bool FFGLShader::Compile(const std::string& vertexSource, const std::string& geometrySource,
                         const std::string& fragmentSource) {
  if (vertexSource.empty()) return false;
  // A program without a fragment stage is accepted only when transform feedback captures its
  // output.
  if (fragmentSource.empty() && varyings_.empty()) return false;
  Release();

  const void* context = platform::CurrentGLContext();
  // Set before any GL object is made, because Release compares it with the current context when a
  // later step fails.
  context_ = context;
  const std::string key = ProgramKey(vertexSource, geometrySource, fragmentSource, varyings_);
  if (gProgramSharing) {
    GLuint shared = 0;
    if (SharedProgramEntry* entry = gProgramSharing->Acquire(context, key, shared)) {
      sharedEntry_ = entry;
      uniforms_ = &entry->uniforms;
      program_ = shared;
      return true;
    }
  }

  vertexShader_ = CompileStage(GL_VERTEX_SHADER, vertexSource);
  // CompileStage has already emptied the object on failure, so the early returns need no cleanup.
  if (!vertexShader_) return false;
  if (!geometrySource.empty()) {
    geometryShader_ = CompileStage(GL_GEOMETRY_SHADER, geometrySource);
    if (!geometryShader_) return false;
  }
  if (!fragmentSource.empty()) {
    fragmentShader_ = CompileStage(GL_FRAGMENT_SHADER, fragmentSource);
    if (!fragmentShader_) return false;
  }
  if (!Link()) return false;

  if (gProgramSharing) {
    // From here the program is given up through the entry, and its locations are found in the
    // table all its users share.
    sharedEntry_ = gProgramSharing->Add(context, key, program_);
    uniforms_ = &sharedEntry_->uniforms;
  }
  return true;
}

GLuint FFGLShader::CompileStage(GLenum stage, const std::string& source) {
  GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE) return shader;
  platform::LogLine(StageLabel(stage) + InfoLog(shader, false));
  glDeleteShader(shader);
  // Drops the stages compiled earlier; this one is deleted separately because no member holds it
  // yet.
  Release();
  return 0;
}

bool FFGLShader::Link() {
  program_ = glCreateProgram();
  for (GLuint stage : {vertexShader_, geometryShader_, fragmentShader_})
    if (stage) glAttachShader(program_, stage);
  if (!varyings_.empty()) {
    std::vector<const char*> names;
    for (const std::string& varying : varyings_) names.push_back(varying.c_str());
    // Has to come before glLinkProgram, since varyings take effect only at link time. Interleaved
    // capture writes them to one buffer in list order.
    glTransformFeedbackVaryings(program_, GLsizei(names.size()), names.data(),
                                GL_INTERLEAVED_ATTRIBS);
  }
  glLinkProgram(program_);
  GLint linked = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    // The log is read first, as Release gives up the program that holds it.
    platform::LogLine("Fragment Shader error: " + InfoLog(program_, true));
    Release();
    return false;
  }
  // The program keeps what it needs; the stages are no longer wanted.
  for (GLuint* stage : {&vertexShader_, &geometryShader_, &fragmentShader_}) {
    if (!*stage) continue;
    // A shader deleted while attached is only marked and would live as long as the program.
    glDetachShader(program_, *stage);
    glDeleteShader(*stage);
    *stage = 0;
  }
  return true;
}

void FFGLShader::Release() {
  // The sharing decides when a shared program is deleted; zeroing program_ keeps the deletion
  // further down from touching it.
  if (sharedEntry_) {
    gProgramSharing->Release(sharedEntry_);
    sharedEntry_ = nullptr;
    program_ = 0;
  }
  // Objects of another context are not ours to delete from this one.
  const bool ownContext = context_ == platform::CurrentGLContext();
  for (GLuint* stage : {&vertexShader_, &geometryShader_, &fragmentShader_}) {
    if (*stage && ownContext) glDeleteShader(*stage);
    *stage = 0;
  }
  if (program_) ContextLeftovers::Process().Delete(context_, detail::DeleteProgram, program_);
  program_ = 0;
  // Locations hold for one linked program only, and a later program may get the same GL name.
  ownUniforms_.Clear();
  uniforms_ = &ownUniforms_;
}

GLint FFGLShader::FindUniform(const char* name) {
  return program_ ? uniforms_->Find(program_, name) : -1;
}

const std::vector<GLint>& FFGLShader::SamplerLocations() {
  // Gives an empty object a list that outlives the call, as the result is a reference.
  static const std::vector<GLint> none;
  return program_ ? uniforms_->Samplers(program_) : none;
}

// The location comes from this object's program but glUniform writes to the bound one, so bind
// this program before any Set.
void FFGLShader::Set(const char* name, float value) {
  if (GLint location = FindUniform(name); location >= 0) glUniform1f(location, value);
}

void FFGLShader::Set(const char* name, int value) {
  if (GLint location = FindUniform(name); location >= 0) glUniform1i(location, value);
}

void FFGLShader::Set(const char* name, float x, float y) {
  if (GLint location = FindUniform(name); location >= 0) glUniform2f(location, x, y);
}

void FFGLShader::Set(const char* name, float x, float y, float z, float w) {
  if (GLint location = FindUniform(name); location >= 0) glUniform4f(location, x, y, z, w);
}

}  // namespace ffglex
