// Probe with one past frame, shown over the whole output.
#include "FXBase.h"
#include "PluginInfo.h"
#include "shaders/EchoProbe.h"

namespace {

class EchoProbe : public FXBase {
 public:
  EchoProbe() {
    EnableHistory(1, 0.5f, 0.1f);
    AddParam(ffglqs::ParamRange::Create("Level", 0.5f, {0.f, 1.f}));
    BuildEffect(kEchoProbeFS, false, 0, 2);
  }
};

FFResult Create(CFFGLPlugin** instance) {
  *instance = new EchoProbe;
  return FF_SUCCESS;
}
const CFFGLPluginInfo gInfo(Create, {"TPEC", "Probe Echo", "", "", 1, 0});

}  // namespace
