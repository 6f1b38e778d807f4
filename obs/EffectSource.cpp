#include "EffectSource.h"

namespace obsfront {

void EffectSource::ReleaseGL() {
  obs_enter_graphics();
  engine.Release();
  input.Release();
  output.Release();
  obs_leave_graphics();
}

}  // namespace obsfront
