/*
 * Sets up the glass pane effect: the constructor declares the parameters, registers the shader
 * specialisations and finally builds the effect from the PaneDrop fragment shader. The
 * specialisations look parameters up by name, so "Mode", "Frost" and "Volume_3D" must be spelled
 * the same in both functions.
 */
#include "PICT_PaneDrop.h"

#include "shaders/PaneDrop.h"

using ffglqs::ParamOption;
using ffglqs::ParamRange;

std::vector<fx::Specialisation> PaneDropSpecialisations() {
  // Frost spreads the samples and lifts the colour in proportion; vol3D does nothing at
  // 0.001 and below.
  return {fx::FixedOption("PANE_MODE", "Mode", 4),
          fx::OffSwitch("PANE_NO_FROST",
                        [](const fx::ParamLookup& params) { return params("Frost") == 0.f; }),
          fx::OffSwitch("PANE_NO_VOLUME", [](const fx::ParamLookup& params) {
            // A lookup without a value makes the test false, so the switch does not apply. The
            // limit itself counts as off: 0.001 passes, 0.002 does not.
            const std::optional<float> volume = params("Volume_3D");
            return volume && *volume <= 0.001f;
          })};
}

PICT_PaneDrop::PICT_PaneDrop() {
  EnablePre(40, 5);
  EnableTiles();
  // The four choices match the 4 given for "Mode" in PaneDropSpecialisations; change both
  // together.
  AddParam(ParamOption::Create("Mode", {"Falling Mirrors", "Shatter", "Slices H", "Slices V"}, 0));
  AddParam(ParamOption::Create("Content", {"Whole Source", "Piece of Source"}, 0));
  AddParam(ParamRange::Create("Count", 20.f, {4.f, 40.f}));
  AddParam(ParamRange::Create("Size", 0.22f, {0.05f, 0.6f}));
  AddParam(ParamRange::Create("Rate", 0.35f, {0.05f, 2.f}));
  AddParam(ParamRange::Create("Gravity", 1.f, {0.f, 3.f}));
  AddParam(ParamRange::Create("Spin", 1.f, {0.f, 3.f}));
  AddParam(ParamRange::Create("Tilt_3D", 0.7f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Glass", 0.7f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Tint", 0.25f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Floor", 1.f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Shadow", 0.6f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Frost", 0.35f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Thickness", 0.5f, {0.f, 1.f}));
  // The default of 0 meets the PANE_NO_VOLUME condition, while Frost's default of 0.35 does not
  // meet that of PANE_NO_FROST.
  AddParam(ParamRange::Create("Volume_3D", 0.f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Mix", 1.f, {0.f, 1.f}));
  for (fx::Specialisation& specialisation : PaneDropSpecialisations())
    Specialise(std::move(specialisation));
  BuildEffect(kPaneDropFS, false, 1, 2);
}
