/*
 * Registers a plugin whose instances are ProbeEffects built from kBrokenPreProbeFS with true.
 */
#include "ProbeEffect.h"
#include "shaders/BrokenPreProbe.h"

namespace {
FFResult Create(CFFGLPlugin** instance) {
  *instance = new ProbeEffect(kBrokenPreProbeFS, true);
  return FF_SUCCESS;
}
const CFFGLPluginInfo gInfo(Create, {"TPBP", "Probe Broken Pre", "", "", 1, 0});
}  // namespace
