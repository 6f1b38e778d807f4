// Probe whose pre table can never be made (wider than any GL texture) and whose main pass
// shows every optional engine texture it declares: none of them exists here.
#include "FXBase.h"
#include "PluginInfo.h"
#include "shaders/BlankProbe.h"

namespace {

class BlankProbe : public FXBase {
 public:
  BlankProbe() {
    EnablePre(1 << 20, 1);
    AddParam(ffglqs::ParamRange::Create("Level", 0.5f, {0.f, 1.f}));
    BuildEffect(kBlankProbeFS, false, 0, 2);
  }
};

FFResult Create(CFFGLPlugin** instance) {
  *instance = new BlankProbe;
  return FF_SUCCESS;
}
const CFFGLPluginInfo gInfo(Create, {"TPBL", "Probe Blank", "", "", 1, 0});

}  // namespace
