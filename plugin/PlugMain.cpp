// The library's two exported entry points.
#include "Effect.h"
#include "FFGL.h"
#include "Platform.h"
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

// FX_DEMO_CLOCK (any value, also empty) when the library loads puts the shader clock of
// every instance on the host's time instead of the wall clock.
[[maybe_unused]] const bool gClockSourceChosen = [] {
  if (platform::GetEnv("FX_DEMO_CLOCK"))
    ffglqs::Effect::SetDefaultClockSource(ffglqs::Effect::ClockSource::HostTime);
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
