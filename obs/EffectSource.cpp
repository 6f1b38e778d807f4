#include "EffectSource.h"

#include "Platform.h"

namespace obsfront {

void EffectSource::ReleaseGL() {
  obs_enter_graphics();
  engine.Release();
  input.Release();
  output.Release();
  obs_leave_graphics();
  // With a software renderer the textures' storage was heap memory, which the C library
  // would otherwise keep resident for the process's life.
  platform::ReturnFreedMemory();
}

}  // namespace obsfront
