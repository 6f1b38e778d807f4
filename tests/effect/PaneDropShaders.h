// PaneDrop's shader variants as the engine assembles them for the effect: with the pre
// table, the tile pass and the engine's motion parameters.
#pragma once

#include <map>
#include <string>

#include "ShaderAssembly.h"
#include "shaders/PaneDrop.h"

inline fx::ShaderSwitches PaneDropSwitches() {
  fx::ShaderSwitches switches;
  switches.preEnabled = true;
  switches.tilesEnabled = true;
  switches.engineMotionParams = true;
  return switches;
}

inline fx::EffectShaders PaneDropShaders() {
  return fx::AssembleEffectShaders(kPaneDropFS, PaneDropSwitches());
}

using Settings = std::map<std::string, float>;

// The parameter table's defaults, PaneDrop's and the engine's.
inline Settings PaneDropDefaults() {
  return {{"Mode", 0},         {"Content", 0},       {"Count", 20},      {"Size", 0.22f},
          {"Rate", 0.35f},     {"Gravity", 1},       {"Spin", 1},        {"Tilt_3D", 0.7f},
          {"Glass", 0.7f},     {"Tint", 0.25f},      {"Floor", 1},       {"Shadow", 0.6f},
          {"Frost", 0.35f},    {"Thickness", 0.5f},  {"Volume_3D", 0},   {"Mix", 1},
          {"Motion_Mode", 0},  {"Motion", 1},        {"Motion_Sens", 0.6f}, {"Motion_Decay", 0.92f},
          {"Debris", 0.35f},   {"Collide", 1},       {"Ground", 1},      {"Material", 0},
          {"Edge_Smooth", 0.8f}, {"Inertia", 1},     {"Scope", 0},       {"Mask_Source", 0},
          {"Luma_Key", 0.12f}, {"Render_Scale", 0}};
}
