#include "ProgramCache.h"

#include "GLObjects.h"

ProgramCache& ProgramCache::Instance() {
  // Freed when the library unloads. The GL programs of instances a host never deleted
  // are left to their contexts: no context need be current then.
  static ProgramCache cache;
  return cache;
}

ffglex::SharedProgramEntry* ProgramCache::Acquire(const void* context, const std::string& key,
                                                  GLuint& program) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (ffglex::SharedProgramEntry& entry : entries_) {
    if (entry.context != context || entry.key.size() != key.size() || entry.key != key)
      continue;
    // A program deleted behind our back (its context went away) is skipped.
    if (!glIsProgram(entry.program)) continue;
    ++entry.useCount;
    program = entry.program;
    return &entry;
  }
  return nullptr;
}

ffglex::SharedProgramEntry* ProgramCache::Add(const void* context, const std::string& key,
                                              GLuint program) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back({context, key, program, 1, {}});
  return &entries_.back();
}

void ProgramCache::Release(ffglex::SharedProgramEntry* entry) {
  GLuint unusedProgram = 0;
  const void* context = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--entry->useCount > 0) return;
    unusedProgram = entry->program;
    context = entry->context;
    entries_.remove_if([entry](const ffglex::SharedProgramEntry& e) { return &e == entry; });
  }
  // In another context the same name is another program: this one waits for its own.
  ffglex::ContextLeftovers::Process().Delete(context, ffglex::detail::DeleteProgram,
                                             unusedProgram);
}

size_t ProgramCache::EntryCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

int32_t ProgramCache::UseCount(GLuint program, const void* context) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const ffglex::SharedProgramEntry& entry : entries_)
    if (entry.program == program && entry.context == context) return entry.useCount;
  return 0;
}
