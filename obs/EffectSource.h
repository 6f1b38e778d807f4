// What the filter and the transition each keep: their OBS source, the engine, and the
// engine's input and output pictures.
#pragma once

#include <obs-module.h>

#include "EngineRunner.h"
#include "Pictures.h"

namespace obsfront {

struct EffectSource {
  explicit EffectSource(obs_source_t* self) : source(self) {}
  // Lets go of the GL objects, entering OBS's graphics context for it; before deletion.
  void ReleaseGL();

  obs_source_t* source;
  EngineRunner engine;
  RenderTexture input, output;
};

}  // namespace obsfront
