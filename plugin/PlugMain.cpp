// The library's two exported entry points.
#include "FFGL.h"
#include "LogHook.h"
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

// The host's log takes the diagnostics' lines (where the performance log writes); shader
// errors still go to the debugger output and standard output.
FF_EXPORT void FF_CALL SetLogCallback(FFLogCallback log) { diag::SetLogSink(log); }

}  // extern "C"
