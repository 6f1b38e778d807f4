/*
 * Registers a plugin whose instances are ProbeEffects built from kClockProbeFS with false.
 */
#include "ProbeEffect.h"
#include "shaders/ClockProbe.h"

namespace {
FFResult Create(CFFGLPlugin** instance) {
  *instance = new ProbeEffect(kClockProbeFS, false);
  return FF_SUCCESS;
}
const CFFGLPluginInfo gInfo(Create, {"TPCK", "Probe Clock", "", "", 1, 0});
}  // namespace
