// Identity and factory of the Tesk PaneDrop library.
#include "PICT_PaneDrop.h"
#include "Platform.h"
#include "PluginInfo.h"

namespace {

// FX_DEMO_CLOCK (any value, also empty) puts the shader clock of every instance on the
// host's time instead of the wall clock; read once per process.
ffglqs::Effect::ClockSource ClockSourceFromEnvironment() {
  static const bool hostTime = platform::GetEnv("FX_DEMO_CLOCK").has_value();
  return hostTime ? ffglqs::Effect::ClockSource::HostTime
                  : ffglqs::Effect::ClockSource::WallClock;
}

FFResult CreatePluginInstance(CFFGLPlugin** instance) {
  auto* effect = new PICT_PaneDrop;
  effect->SetClockSource(ClockSourceFromEnvironment());
  *instance = effect;
  return FF_SUCCESS;
}

const CFFGLPluginInfo gPluginInfo(CreatePluginInstance,
                                  {"Q7P2", "Tesk PaneDrop", "", "", 1, 0});

}  // namespace
