// PaneDrop's programs as the engine assembles them for the effect (with the pre table, the
// layer pass and the engine's motion parameters), and its frame drawn pass by pass as the
// engine draws it: the pre pass's pane table, the layer pass's two layers and the main
// program over them.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GLTestSupport.h"
#include "ShaderAssembly.h"

inline fx::ShaderSwitches PaneDropSwitches() {
  fx::ShaderSwitches switches;
  switches.preEnabled = true;
  switches.layerEnabled = true;
  switches.engineMotionParams = true;
  return switches;
}

fx::EffectShaders PaneDropShaders();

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
// `frame` pixels over a whole input, fields of `field` texels, the 40 x 5 pane table, the
// layers at the frame's lower left corner, and every sampler on the unit the engine uses
// for it.
void SendPaneDropFrame(const gltest::Program& program, const Settings& settings, float time,
                       std::array<int, 2> frame, std::array<int, 2> field);

// The textures of a frame, on the units the engine binds them to (0: none).
struct FrameInputs {
  GLuint input = 0, mask = 0, motion = 0, physics = 0, reveal = 0, inertia = 0;
  std::array<int, 2> field = {16, 8};  // texels of the fields
};

// The layer pass's two layers as the engine keeps them: premultiplied colour (RGBA16F) at
// the frame's size, and the strongest shadow (R16F) at half of it (rounded up), filtered
// linearly.
struct PaneLayers {
  explicit PaneLayers(std::array<int, 2> frame);
  gltest::FloatTarget colour;
  gltest::FloatTarget maxima;
};

// The three passes of a PaneDrop frame, from the effect's programs as the engine builds
// them: the layer and main programs with `defines` (a specialisation's, or none) in front
// of their codes, the pre program always general.
class PaneDropPasses {
 public:
  explicit PaneDropPasses(const std::string& defines = "");
  // Empty when every program linked; else the first failure's log.
  std::string Failure() const;

  // The pre pass: the 40 x 5 pane table.
  std::unique_ptr<gltest::FloatTarget> Table(const Settings& settings, float time,
                                             std::array<int, 2> frame, const FrameInputs& inputs) const;
  // The layer pass over `table`: the lag's reach where the picture rides the body (on unit
  // 14), then the colour layer with fxLayerMax 0, blended premultiplied over, and the
  // maxima layer with fxLayerMax 1 and GL_MAX, each drawn as 40 instances of the effect's
  // vertex counts from a vertex array without attributes.
  std::unique_ptr<PaneLayers> Layers(GLuint table, const Settings& settings, float time,
                                     std::array<int, 2> frame, const FrameInputs& inputs) const;
  // The main program over `table` and `layers`: the frame's pixels, RGBA, rows bottom-up.
  std::vector<float> Main(GLuint table, const PaneLayers& layers, const Settings& settings,
                          float time, std::array<int, 2> frame, const FrameInputs& inputs) const;
  // All three in order.
  std::vector<float> Frame(const Settings& settings, float time, std::array<int, 2> frame,
                           const FrameInputs& inputs) const;

  // The lag's reach by blocks of the frame, which the layer program reads as `lagReach`;
  // null where the picture does not ride the body.
  std::unique_ptr<gltest::FloatTarget> LagReach(const Settings& settings, const FrameInputs& inputs) const;

 private:
  std::unique_ptr<gltest::Program> pre_, layer_, main_, reach_;
};

// SendPaneDropFrame for a layer program, with `lagReach` on its unit.
void SendLayerFrame(const gltest::Program& program, const Settings& settings, float time,
                    std::array<int, 2> frame, const FrameInputs& inputs);

