// PaneDrop's shader variants as the engine assembles them for the effect: with the pre
// table, the tile pass and the engine's motion parameters.
#pragma once

#include <array>
#include <map>
#include <string>

#include "GLTestSupport.h"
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

// The uniforms a PaneDrop program of the tests reads: `settings`, the clock, a frame of
// `frame` pixels over a whole input, fields of `field` texels, the 40 x 3 pane table, and
// every sampler on the unit the engine uses for it.
inline void SendPaneDropFrame(const gltest::Program& program, const Settings& settings, float time,
                              std::array<int, 2> frame, std::array<int, 2> field) {
  for (const auto& [name, value] : settings) gltest::SetUniform(program, name.c_str(), value);
  gltest::SetUniform(program, "time", time);
  gltest::SetUniform(program, "resolution", float(frame[0]), float(frame[1]));
  gltest::SetUniform(program, "maxUV", 1.f, 1.f);
  gltest::SetUniform(program, "fieldTexel", 1.f / field[0], 1.f / field[1]);
  gltest::SetUniform(program, "preTexel", 1.f / 40, 1.f / 5);
  gltest::SetUniform(program, "fxTileSide", 16.f);
  for (const auto& [name, unit] :
       {std::pair{"inputTexture", 0}, {"maskField", 1}, {"motionField", 3}, {"preTex", 4},
        {"physField", 5}, {"revealField", 6}, {"tileTex", 7}, {"inertiaField", 15}})
    gltest::SetSampler(program, name, unit);
}
