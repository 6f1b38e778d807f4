// Process-wide table of linked GL programs, keyed by GL context and source text, with a
// use count per program, so that instances in one context share their programs.
#pragma once

#include <list>
#include <mutex>
#include <string>

#include "ProgramSharing.h"

class ProgramCache : public ffglex::ProgramSharing {
 public:
  // The one cache of the library, created on first use and freed when it unloads.
  static ProgramCache& Instance();

  ffglex::SharedProgramEntry* Acquire(const void* context, const std::string& key,
                                      GLuint& program) override;
  ffglex::SharedProgramEntry* Add(const void* context, const std::string& key,
                                  GLuint program) override;
  void Release(ffglex::SharedProgramEntry* entry) override;

  // Number of entries and the use count of a program (0 when not cached); for diagnostics.
  size_t EntryCount();
  int32_t UseCount(GLuint program, const void* context);

 private:
  ProgramCache() = default;
  std::mutex mutex_;
  std::list<ffglex::SharedProgramEntry> entries_;
};
