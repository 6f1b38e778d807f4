// Where shader objects share linked programs. The plugin installs one process-wide
// implementation (its program cache); without one, every shader object links its own.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <string>

#include "UniformLocations.h"

namespace ffglex {

// One linked program as the sharing keeps it.
struct SharedProgramEntry {
  const void* context;
  std::string key;
  GLuint program;
  int32_t useCount;
  UniformLocations uniforms;  // found once for every object that shares the program
};

class ProgramSharing {
 public:
  virtual ~ProgramSharing() = default;
  // A usable program linked from `key` in `context`, with its use count raised; null when none.
  virtual SharedProgramEntry* Acquire(const void* context, const std::string& key,
                                      GLuint& program) = 0;
  // Records a freshly linked program with use count 1.
  virtual SharedProgramEntry* Add(const void* context, const std::string& key,
                                  GLuint program) = 0;
  // Lowers the use count; the last user's release deletes the program.
  virtual void Release(SharedProgramEntry* entry) = 0;
};

void InstallProgramSharing(ProgramSharing* sharing);
ProgramSharing* InstalledProgramSharing();

}  // namespace ffglex
