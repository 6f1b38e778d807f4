/*
 * Builds the effect that the filter runs and sets its clock to host time.
 */
#include "PaneDropFilter.h"

#include "PICT_PaneDrop.h"

namespace frei0r {

std::unique_ptr<ffglqs::Effect> MakeEffect() {
  auto effect = std::make_unique<PICT_PaneDrop>();
  effect->SetClockSource(ffglqs::Effect::ClockSource::HostTime);
  return effect;
}

}  // namespace frei0r
