// The library's two exported entry points.
#include "FFGL.h"
#include "PluginManager.h"
#include "ProgramCache.h"

#ifdef _WIN32
#define FF_EXPORT
#else
#define FF_EXPORT __attribute__((visibility("default")))
#endif

namespace {
// Every shader object of the library shares its programs through the cache.
[[maybe_unused]] const bool gProgramSharingInstalled = [] {
  ffglex::InstallProgramSharing(&ProgramCache::Instance());
  return true;
}();

// Stored for the host's sake; log lines go to the debugger output and standard output.
[[maybe_unused]] FFLogCallback gHostLogCallback = nullptr;
}  // namespace

extern "C" {

FF_EXPORT FFMixed FF_CALL plugMain(uint32_t code, FFMixed input, void* instance) {
  try {
    return CFFGLPluginManager::Dispatch(code, input, instance);
  } catch (...) {
    FFMixed fail{};
    fail.UIntValue = FF_FAIL;
    return fail;
  }
}

FF_EXPORT void FF_CALL SetLogCallback(FFLogCallback log) {
  gHostLogCallback = log;
}

}  // extern "C"
