/*
 * Remembers a program's uniform locations so that GL is asked once per name. Samplers fills its
 * list through Find, so both share one table. The program itself is not recorded: call Clear
 * before passing a different one.
 */
#include "UniformLocations.h"

#include <algorithm>

namespace ffglex {

GLint UniformLocations::Find(GLuint program, const char* name) {
  auto found = locations_.find(name);
  if (found != locations_.end()) return found->second;
  const GLint location = glGetUniformLocation(program, name);
  // A missing name is stored as -1 too, which spares asking again.
  locations_.emplace(name, location);
  return location;
}

const std::vector<GLint>& UniformLocations::Samplers(GLuint program) {
  // A flag, not an emptiness test, so a program without samplers is scanned once.
  if (samplersListed_) return samplers_;
  samplersListed_ = true;
  GLint count = 0, longest = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
  std::string name(size_t(std::max(longest, 1)), '\0');
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, GLuint(i), GLsizei(name.size()), &length, &size, &type,
                       name.data());
    if (type != GL_SAMPLER_2D) continue;
    // An array is listed as "name[0]"; its elements are looked up one by one.
    std::string base(name.data(), size_t(length));
    // "tex[0]" with size 3 becomes "tex", then tex[0], tex[1] and tex[2].
    if (size > 1) base = base.substr(0, base.find('['));
    for (GLint element = 0; element < size; ++element) {
      const std::string one = size > 1 ? base + "[" + std::to_string(element) + "]" : base;
      const GLint location = Find(program, one.c_str());
      if (location >= 0) samplers_.push_back(location);
    }
  }
  return samplers_;
}

void UniformLocations::Clear() {
  locations_.clear();
  samplers_.clear();
  samplersListed_ = false;
}

}  // namespace ffglex
