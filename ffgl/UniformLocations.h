// The uniform locations of one linked program, each looked up by name once and kept with
// the program, so that every shader object that shares the program finds them known.
#pragma once

#include <GL/glew.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace ffglex {

class UniformLocations {
 public:
  // Location of a uniform of `program`, -1 when it has none of that name.
  GLint Find(GLuint program, const char* name);
  // Locations of every 2D sampler `program` uses, each element of an array included.
  const std::vector<GLint>& Samplers(GLuint program);
  // Forgets everything, for a new program.
  void Clear();

 private:
  std::unordered_map<std::string, GLint> locations_;
  std::vector<GLint> samplers_;
  bool samplersListed_ = false;
};

}  // namespace ffglex
