/*
 * Registers an effect that runs the kPreProbeFS body with a pre table.
 */
#include "ProbeEffect.h"
#include "shaders/PreProbe.h"

namespace {
FFResult Create(CFFGLPlugin** instance) {
  *instance = new ProbeEffect(kPreProbeFS, true);
  return FF_SUCCESS;
}
const CFFGLPluginInfo gInfo(Create, {"TPPR", "Probe Pre", "", "", 1, 0});
}  // namespace
