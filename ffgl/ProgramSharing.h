// Where shader objects share linked programs. The plugin installs one process-wide
// implementation (its program cache); without one, every shader object links its own.
#pragma once

#include <GL/glew.h>

#include <string>

namespace ffglex {

struct SharedProgramEntry;  // defined by the implementation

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
