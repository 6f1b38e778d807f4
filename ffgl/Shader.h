// A shader object: compiles vertex, optional geometry and fragment text into a program
// (shared with other objects of the same text in the same context), looks up uniforms
// by name and releases what it holds.
#pragma once

#include <GL/glew.h>

#include <string>
#include <vector>

#include "ProgramSharing.h"
#include "UniformLocations.h"

namespace ffglex {

class FFGLShader {
 public:
  FFGLShader() = default;
  FFGLShader(const FFGLShader&) = delete;
  FFGLShader& operator=(const FFGLShader&) = delete;

  // Outputs captured by transform feedback, declared before linking.
  void SetTransformFeedbackVaryings(std::vector<std::string> varyings);

  // True when the object holds a usable program afterwards. A failure is logged
  // and leaves the object empty.
  bool Compile(const std::string& vertexSource, const std::string& fragmentSource);
  bool Compile(const std::string& vertexSource, const std::string& geometrySource,
               const std::string& fragmentSource);
  // Gives up what the object holds; safe on an empty object and when repeated.
  void Release();

  bool IsReady() const { return program_ != 0; }
  GLuint GetGLID() const { return program_; }
  // Location of a uniform, -1 when the program has none of that name; looked up once per
  // linked program, for all objects that share it.
  GLint FindUniform(const char* name);
  // Locations of every 2D sampler the program uses, each element of an array included.
  const std::vector<GLint>& SamplerLocations();

  // Uniform setters for the bound program; unknown names are ignored.
  void Set(const char* name, float value);
  void Set(const char* name, int value);
  void Set(const char* name, float x, float y);
  void Set(const char* name, float x, float y, float z, float w);

 private:
  GLuint CompileStage(GLenum stage, const std::string& source);
  bool Link();

  GLuint vertexShader_ = 0;
  GLuint geometryShader_ = 0;
  GLuint fragmentShader_ = 0;
  GLuint program_ = 0;
  std::vector<std::string> varyings_;
  SharedProgramEntry* sharedEntry_ = nullptr;
  UniformLocations ownUniforms_;  // of a program not shared
  UniformLocations* uniforms_ = &ownUniforms_;  // the shared entry's, or ownUniforms_
  const void* context_ = nullptr;  // the context the program was made in
};

}  // namespace ffglex
