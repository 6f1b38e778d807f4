/*
 * Registers an effect that runs the kSpacedMainProbeFS shader body without a pre table.
 */
#include "ProbeEffect.h"
#include "shaders/SpacedMainProbe.h"

namespace {
FFResult Create(CFFGLPlugin** instance) {
  *instance = new ProbeEffect(kSpacedMainProbeFS, false);
  return FF_SUCCESS;
}
const CFFGLPluginInfo gInfo(Create, {"TPSM", "Probe Spaced Main", "", "", 1, 0});
}  // namespace
