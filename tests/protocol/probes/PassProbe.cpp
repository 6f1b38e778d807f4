/*
 * Registers an effect that runs the kPassProbeFS shader body without a pre table.
 */
#include "ProbeEffect.h"
#include "shaders/PassProbe.h"

namespace {
FFResult Create(CFFGLPlugin** instance) {
  *instance = new ProbeEffect(kPassProbeFS, false);
  return FF_SUCCESS;
}
const CFFGLPluginInfo gInfo(Create, {"TPPS", "Probe Pass", "", "", 1, 0});
}  // namespace
