// Probe with the engine's memory services: a state pair updated four times per frame and
// ECHO_SLOTS past input frames captured every 0.1 s (the probe has no "Delay").
#include "FXBase.h"
#include "PluginInfo.h"
#include "shaders/MemoryProbe.h"

namespace {

class MemoryProbe : public FXBase {
 public:
  MemoryProbe() {
    EnableState(1.f, 4);
    EnableHistory(ECHO_SLOTS, 0.5f, 0.1f);
    AddParam(ffglqs::ParamRange::Create("Level", 0.5f, {0.f, 1.f}));
    BuildEffect(kMemoryProbeFS, false, 0, 2);
  }
};

FFResult Create(CFFGLPlugin** instance) {
  *instance = new MemoryProbe;
  return FF_SUCCESS;
}
const CFFGLPluginInfo gInfo(Create, {PROBE_CODE, "Probe Memory", "", "", 1, 0});

}  // namespace
