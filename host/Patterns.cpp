/*
 * Computes two animated test pictures pixel by pixel from the time alone, with no state kept
 * between frames. Each pixel centre is turned into coordinates measured in picture heights, with y
 * growing downwards, so shapes keep their proportions at any aspect ratio. Signed distances to the
 * shapes become soft coverage through Smooth, colours are combined with Mix, and Store clamps and
 * writes the bytes.
 */
#include "Patterns.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

constexpr float kTau = 6.2831853f;

struct Colour {
  float r, g, b;
};

Colour Mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// An S-curve from 0 at edge0 to 1 at edge1, 0.5 halfway; the edges must differ, as their distance
// is the divisor.
float Smooth(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Fully saturated colour of a hue in turns.
Colour Hue(float turns) {
  // Three cosines a third of a turn apart: turn 0 gives 1, 0.25, 0.25, and the channels add up to
  // 1.5 at every hue.
  auto channel = [&](float offset) {
    return 0.5f + 0.5f * std::cos(kTau * (turns + offset));
  };
  return {channel(0.0f), channel(-1.0f / 3), channel(1.0f / 3)};
}

void Store(uint8_t* pixel, Colour c, float alpha) {
  pixel[0] = uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
  pixel[1] = uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
  pixel[2] = uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
  pixel[3] = uint8_t(std::clamp(alpha, 0.0f, 1.0f) * 255 + 0.5f);
}

// Signed distances (negative inside) in units of the picture height.
float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

float Capsule(float x, float y, float ax, float ay, float bx, float by, float r) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  // The pixel's projection on the segment, held between its ends, gives the nearest point and thus
  // the round caps. The two ends must not coincide.
  const float h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - dx * h, py - dy * h) - r;
}

}  // namespace

Image SceneFrame(Size size, double seconds) {
  Image image(size.width, size.height);
  const float t = float(seconds);
  const float aspect = float(size.width) / size.height;
  const Colour shapes[] = {{1.0f, 0.85f, 0.1f}, {0.1f, 0.9f, 0.6f}, {0.95f, 0.2f, 0.45f}};
  for (uint32_t py = 0; py < size.height; ++py) {
    for (uint32_t px = 0; px < size.width; ++px) {
      const float x = (px + 0.5f) / size.height, y = (py + 0.5f) / size.height;
      Colour c = Mix(Hue(0.08f * t + 0.3f * x / aspect), Hue(0.08f * t + 0.5f), 0.6f * y);
      // A grid scrolling to the left, one line every tenth of the height.
      const float gx = std::fabs(std::fmod(x + 0.05f * t, 0.1f) - 0.05f);
      const float gy = std::fabs(std::fmod(y, 0.1f) - 0.05f);
      // gx and gy are 0.05 on a grid line and 0 midway between lines, so 0.05 minus the larger is
      // the distance to the nearest line. The line fades out over 1.5 pixels.
      const float line = 1 - Smooth(0.0f, 1.5f / size.height, 0.05f - std::max(gx, gy));
      c = Mix(c, {1, 1, 1}, 0.35f * line);
      for (int i = 0; i < 3; ++i) {
        const float cx = aspect * (0.5f + 0.38f * std::sin(0.7f * t + 2.1f * i));
        const float cy = 0.5f + 0.32f * std::cos(0.9f * t + 1.3f * i);
        // The middle shape is a square with a half side of 0.11: the larger of the two axis
        // distances takes the place of the circle's radius.
        const float d = i == 1 ? std::max(std::fabs(x - cx), std::fabs(y - cy)) - 0.11f
                               : Circle(x, y, cx, cy, 0.12f);
        // Shapes are painted in index order, so a later one covers an earlier one where they
        // overlap.
        c = Mix(c, shapes[i], 1 - Smooth(-0.75f / size.height, 0.75f / size.height, d));
      }
      Store(image.Pixel(px, py), c, 1);
    }
  }
  return image;
}

Image FigureFrame(Size size, double seconds) {
  Image image(size.width, size.height);
  const float t = float(seconds);
  const float aspect = float(size.width) / size.height;
  // A nine-second round: walks from a quarter to three quarters of the width in three
  // seconds, stops dead and stands for one and a half, walks back, stands again; the
  // limbs swing only while it walks.
  const float round = std::fmod(t, 9.0f);
  // At t = 6, leg is 1.5 and along 0.5, so the figure is halfway back; at t = 8, leg is 3.5, along
  // stays at 1 and walked is 0, so it stands at the left.
  const float leg = std::fmod(round, 4.5f);  // 0..3 walking, then standing
  const float along = std::min(leg / 3.0f, 1.0f);
  const float walked = round < 4.5f ? along : 1.0f - along;
  const float cx = (0.25f + 0.5f * walked) * aspect;
  const float step = leg < 3.0f ? std::sin(kTau * 1.5f * t) : 0.0f;
  // y grows downwards, so the body sinks as the limbs spread, while hands and feet keep their
  // heights of 0.5 and 0.9.
  const float bob = 0.01f * std::fabs(step);
  const float hip = 0.55f + bob, shoulder = 0.28f + bob;
  const float edge = 0.75f / size.height;
  for (uint32_t py = 0; py < size.height; ++py) {
    for (uint32_t px = 0; px < size.width; ++px) {
      const float x = (px + 0.5f) / size.height, y = (py + 0.5f) / size.height;
      const float head = Circle(x, y, cx, 0.17f + bob, 0.075f);
      const float torso = Capsule(x, y, cx, shoulder, cx, hip, 0.065f);
      const float arms = std::min(Capsule(x, y, cx, shoulder + 0.02f, cx + 0.14f * step, 0.5f, 0.028f),
                                  Capsule(x, y, cx, shoulder + 0.02f, cx - 0.14f * step, 0.5f, 0.028f));
      const float legs = std::min(Capsule(x, y, cx, hip, cx + 0.09f * step, 0.9f, 0.04f),
                                  Capsule(x, y, cx, hip, cx - 0.09f * step, 0.9f, 0.04f));
      const float body = std::min({torso, arms, legs});
      const float d = std::min(head, body);
      // Skipped pixels keep the zeros the Image constructor wrote.
      if (d > edge) continue;  // transparent black outside
      const Colour skin{0.93f, 0.72f, 0.58f}, shirt{0.15f, 0.45f, 0.9f}, trousers{0.2f, 0.2f, 0.3f};
      // The nearer part picks the colour. Hands reach down to 0.528 at most, above the hip at 0.55
      // or lower, so the arms are shirt-coloured throughout.
      Colour c = head < body ? skin : (y > hip ? trousers : shirt);
      c = Mix(c, {1, 1, 1}, 0.25f * (1 - y));  // light from above
      // Only alpha carries the soft edge, 128 right on the outline; the colour stays at full
      // strength, as straight alpha requires.
      Store(image.Pixel(px, py), c, 1 - Smooth(-edge, edge, d));
    }
  }
  return image;
}

}  // namespace host
