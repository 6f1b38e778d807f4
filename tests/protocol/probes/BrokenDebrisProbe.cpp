// The pass-through probe linked with a debris simulation that does not compile (its own
// definition of the shader text takes the place of the library's), so that every debris
// preparation fails.
#include "ProbeEffect.h"
#include "shaders/PassProbe.h"

namespace {
FFResult Create(CFFGLPlugin** instance) {
  *instance = new ProbeEffect(kPassProbeFS, false);
  return FF_SUCCESS;
}
const CFFGLPluginInfo gInfo(Create, {"TPBD", "Probe Broken Debris", "", "", 1, 0});
}  // namespace
