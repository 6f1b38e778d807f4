#include "PICT_PaneDrop.h"

#include <algorithm>
#include <string>

#include "shaders/PaneComposite.h"
#include "shaders/PaneGlass.h"
#include "shaders/PaneLayer.h"
#include "shaders/PaneMotion.h"
#include "shaders/PaneShadow.h"
#include "shaders/PaneShape.h"

using ffglqs::ParamOption;
using ffglqs::ParamRange;

namespace {

// The panes' meshes in the layer pass: the most corners of an outline's polygon, the pieces
// a strip is cut into, and the steps along a shadow's strip.
constexpr int kMaxCorners = 7;
constexpr int kStripPieces = 8;
constexpr int kShadowSteps = 8;
// Vertices of a pane's mesh: a falling pane's fan, and beside each edge its side face; a
// strip's pieces; a shatter cell's nine parts of at most 12 corners each. A shadow's strip is
// kShadowSteps quads long.
constexpr int kOutlineVertices = 3 * (kMaxCorners + 2 * kMaxCorners);
constexpr int kStripVertices = 3 * 2 * kStripPieces;
constexpr int kShatterVertices = 3 * 9 * 10;
constexpr int kPaneVertices = std::max({kOutlineVertices, kStripVertices, kShatterVertices});
constexpr int kShadowVertices = 3 * 2 * kShadowSteps;

}  // namespace

std::string PaneDropBody() {
  return "#define PANE_MAX_CORNERS " + std::to_string(kMaxCorners) +
         "\n#define PANE_STRIP_PIECES " + std::to_string(kStripPieces) +
         "\n#define PANE_SHADOW_STEPS " + std::to_string(kShadowSteps) + "\n" +
         kPaneCompositeFS + kPaneMotionFS + kPaneShapeFS + kPaneGlassFS + kPaneShadowFS +
         kPaneLayerFS;
}

fx::LayerPass::Shape PaneDropLayerShape() { return {40, kPaneVertices, kShadowVertices}; }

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
  const fx::LayerPass::Shape layer = PaneDropLayerShape();
  EnableLayer(layer.instances, layer.colourVertices, layer.maxVertices);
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
  AddParam(ParamRange::Create("Volume_3D", 0.f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Mix", 1.f, {0.f, 1.f}));
  for (fx::Specialisation& specialisation : PaneDropSpecialisations())
    Specialise(std::move(specialisation));
  BuildEffect(PaneDropBody(), false, 1, 2);
}
