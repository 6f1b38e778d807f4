// Tesk PaneDrop: the input picture as panes of glass that fall, spin, flip, shatter
// and bounce.
#pragma once

#include <string>
#include <vector>

#include "FXBase.h"

// The effect body the engine assembles the effect's programs from.
std::string PaneDropBody();

// The layer pass's instances and the vertices of each, as the effect enables it.
fx::LayerPass::Shape PaneDropLayerShape();

// The settings the effect body compiles in when they hold: the mode (PANE_MODE), clear
// glass at Frost 0 (PANE_NO_FROST), no volume shading at Volume_3D 0 (PANE_NO_VOLUME).
std::vector<fx::Specialisation> PaneDropSpecialisations();

class PICT_PaneDrop : public FXBase {
 public:
  PICT_PaneDrop();
};
