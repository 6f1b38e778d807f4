/*
 * Turns viewport sizes and scales into target sizes by plain arithmetic, without stored state.
 * Most rules follow the same order: scale, round, raise to a minimum side, and for memory and pre
 * targets shrink to a pixel budget. Products of two sides are formed in double, so large viewports
 * do not overflow an int.
 */
#include "SizeRules.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace fx {

namespace {

// Both sides reduced by one factor so that w x h fits `budget`, never below `minSide`.
Size FitPixelBudget(Size size, double budget, int minSide) {
  const double pixels = double(size.width) * double(size.height);
  // 3840 x 2160 against a budget of 1920 x 1080 gives a ratio of 4 and a factor of 0.5, hence 1920
  // x 1080. Truncating instead of rounding keeps the product within the budget unless a side is
  // raised to minSide.
  if (pixels / budget > 1.0) {
    const double f = 1.0 / std::sqrt(pixels / budget);
    size.width = std::max(minSide, int(std::trunc(size.width * f)));
    size.height = std::max(minSide, int(std::trunc(size.height * f)));
  }
  return size;
}

// Frame viewport times a scale, at least 8 x 8, within the memory budget.
Size ScaledMemorySize(Size frame, float scale) {
  Size size{std::max(kMinMemorySide, int(std::lroundf(float(frame.width) * scale))),
            std::max(kMinMemorySide, int(std::lroundf(float(frame.height) * scale)))};
  return FitPixelBudget(size, kMemoryPixelBudget, kMinMemorySide);
}

int ClampToInt(std::uint32_t value) {
  // A plain cast of a larger value could turn negative, and the caller's minimum would then make
  // it 1.
  return value > std::uint32_t(INT_MAX) ? INT_MAX : int(value);
}

}  // namespace

int FieldHeight(int viewportWidth, int viewportHeight) {
  const double w = std::max(1, viewportWidth);
  const double h = std::max(1, viewportHeight);
  // 1920 x 1080 gives 270 lines; 100 x 1000 would give 4800 and is capped at 1920. The cap comes
  // before rounding, so extreme aspects stay within int range.
  const double height = std::min(double(kMaxFieldHeight), double(kFieldWidth) * h / w);
  return std::max(kMinFieldHeight, int(std::lround(height)));
}

Size FieldSize(int viewportWidth, int viewportHeight) {
  return {kFieldWidth, FieldHeight(viewportWidth, viewportHeight)};
}

float RenderScale(int optionIndex, int frameWidth, int frameHeight) {
  switch (optionIndex) {
    case kRenderScaleFull:
      return 1.0f;
    case kRenderScale75:
      return 0.75f;
    case kRenderScale50:
      return 0.5f;
    default:
      break;
  }
  const double pixels = double(frameWidth) * double(frameHeight);
  // Keeps an empty frame from dividing by zero below.
  if (pixels <= 1.0) return 1.0f;
  const double r = std::sqrt(kAutoScalePixels / pixels);
  // 7680 x 4320 has four times the target pixels and gets 0.5; 4096 x 2304 would get 0.9375, which
  // is above the threshold, and stays at full size.
  return r < kAutoScaleThreshold ? float(r) : 1.0f;
}

int RenderScaleOptionIndex(float value) { return int(std::lroundf(value)); }

bool IsScaled(float renderScale) { return renderScale < kScaledBelow; }

Size RenderSize(Size frame, float renderScale) {
  return {std::max(kMinRenderSide, int(std::lroundf(float(frame.width) * renderScale))),
          std::max(kMinRenderSide, UnclampedRenderHeight(frame.height, renderScale))};
}

int UnclampedRenderHeight(int frameHeight, float renderScale) {
  return int(std::lroundf(float(frameHeight) * renderScale));
}

Size StabilisedInputSize(std::uint32_t hardwareWidth, std::uint32_t hardwareHeight,
                         Size render, bool scaled) {
  Size size{std::max(1, ClampToInt(hardwareWidth)), std::max(1, ClampToInt(hardwareHeight))};
  if (scaled) {
    // Each side is capped on its own, so the aspect may change: an input of 512 x 2048 with a
    // render size of 960 x 540 becomes 512 x 540.
    size.width = std::min(size.width, render.width);
    size.height = std::min(size.height, render.height);
  }
  return size;
}

Size RevealSize(Size stabilisedInput) { return stabilisedInput; }

Size HistorySize(Size frame, float historyScale) { return ScaledMemorySize(frame, historyScale); }

Size StateSize(Size frame, float stateScale) { return ScaledMemorySize(frame, stateScale); }

PreTargetShape PreShape(Size render, int unclampedRenderHeight, float preScale,
                        int pixelBudget, Size fixedSize) {
  // A fixed size is taken as given, past the minimum side and the budget; only its width decides.
  if (fixedSize.width > 0) return {fixedSize, true};

  float ps = preScale;
  if (unclampedRenderHeight <= kPreMinLines) {
    // Small outputs get a full-size pre pass.
    if (ps < 1.0f) ps = 1.0f;
  } else if (float(render.height) * ps < float(kPreMinLines)) {
    // Never fewer than 720 lines once the output is taller than that.
    ps = float(kPreMinLines) / float(render.height);
  }
  Size size{std::max(kMinMemorySide, int(std::lroundf(ps * float(render.width)))),
            std::max(kMinMemorySide, int(std::lroundf(float(render.height) * ps)))};
  const double budget = std::max(kMinPrePixelBudget, pixelBudget);
  // 3840 x 2160 at 0.5 gives 1920 x 1080, twice the default budget, and shrinks to 1357 x 763.
  return {FitPixelBudget(size, budget, kMinMemorySide), false};
}

Size ScaledOutputSize(Size render) { return render; }
Size EffectOutputSize(Size render) { return render; }

}  // namespace fx
