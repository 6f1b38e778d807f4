// Sizes of the engine's render targets and of the frame, as pure functions of the
// viewports, the input's allocated size and the per-feature scales. No GL here: the
// engine feeds these the values it queried and creates its targets at the answers.
#pragma once

#include <cstdint>

namespace fx {

struct Size {
  int width = 0;
  int height = 0;

  // A recorded size of 0 x 0 marks a group of targets that does not exist.
  bool IsEmpty() const { return width == 0 && height == 0; }
  bool operator==(const Size& other) const {
    return width == other.width && height == other.height;
  }
  bool operator!=(const Size& other) const { return !(*this == other); }
};

// Analysis fields: a fixed width, a height that follows the instance viewport's aspect.
constexpr int kFieldWidth = 480;
constexpr int kMinFieldHeight = 16;
// Tall, narrow viewports (vertical LED strips) get fields four times as tall as wide at
// most: every texture-size limit allows that, and the fields' memory stays bounded.
constexpr int kMaxFieldHeight = 4 * kFieldWidth;

// Smallest side of the render size; smallest side of the memory and pre targets.
constexpr int kMinRenderSide = 16;
constexpr int kMinMemorySide = 8;

// Automatic render scale keeps the main pass near 3840 x 2160 pixels and leaves outputs
// whose scale would stay at or above this threshold at full size.
constexpr double kAutoScalePixels = 3840.0 * 2160.0;
constexpr double kAutoScaleThreshold = 0.92;
// A render scale below this counts as a scaled frame (drawn offscreen, then upscaled).
constexpr float kScaledBelow = 0.999f;

// "Render_Scale" option indices. Any other index selects Auto.
constexpr int kRenderScaleAuto = 0;
constexpr int kRenderScaleFull = 1;
constexpr int kRenderScale75 = 2;
constexpr int kRenderScale50 = 3;

// Pixel budget of the echo slots and the state pair (1920 x 1080).
constexpr double kMemoryPixelBudget = 1920.0 * 1080.0;
// Pre target: default pixel budget, the smallest budget honoured, and the line count a
// pre pass is not reduced below when the output is taller.
constexpr int kDefaultPrePixelBudget = 1036800;
constexpr int kMinPrePixelBudget = 4096;
constexpr int kPreMinLines = 720;

constexpr float kDefaultHistoryScale = 0.5f;
constexpr float kDefaultPreScale = 0.5f;
constexpr float kDefaultStateScale = 1.0f;

// Height of the analysis fields for an instance viewport: 480 wide at the viewport's
// aspect, at least 16 and at most 1920 lines.
int FieldHeight(int viewportWidth, int viewportHeight);
Size FieldSize(int viewportWidth, int viewportHeight);

// Render scale s for a "Render_Scale" option index (the rounded parameter value; pass
// kRenderScaleAuto when the parameter does not exist) and the frame viewport size.
float RenderScale(int optionIndex, int frameWidth, int frameHeight);
// Option index of a "Render_Scale" parameter value: rounded, halves away from zero.
int RenderScaleOptionIndex(float value);
bool IsScaled(float renderScale);

// Render size Wr x Hr: the frame viewport times s, at least 16 x 16.
Size RenderSize(Size frame, float renderScale);
// lroundf(H x s) without the minimum; the pre size rule reads it.
int UnclampedRenderHeight(int frameHeight, float renderScale);

// Stabilised input pair: the input's allocated size (at least 1 x 1), capped at the
// render size when the frame is scaled.
Size StabilisedInputSize(std::uint32_t hardwareWidth, std::uint32_t hardwareHeight,
                         Size render, bool scaled);
// The reveal pair follows the stabilised input.
Size RevealSize(Size stabilisedInput);

// Echo slots: the frame viewport times the history scale, at least 8 x 8, both sides
// reduced by one factor to fit the memory budget.
Size HistorySize(Size frame, float historyScale = kDefaultHistoryScale);

// State pair: the frame viewport times the state scale, same minimum and budget as the
// echo slots.
Size StateSize(Size frame, float stateScale = kDefaultStateScale);

// Pre target: its size and whether it is the full-float (RGBA32F) target of an effect
// that fixed its pre size; otherwise RGBA16F.
struct PreTargetShape {
  Size size;
  bool fullFloat = false;
};
// From the render size and the unclamped render height. A fixed size with a width above
// 0 replaces the computed one.
PreTargetShape PreShape(Size render, int unclampedRenderHeight,
                        float preScale = kDefaultPreScale,
                        int pixelBudget = kDefaultPrePixelBudget, Size fixedSize = {});

// The pooled outputs of the main pass are taken at the render size.
Size ScaledOutputSize(Size render);
Size EffectOutputSize(Size render);

}  // namespace fx
