// The panes' motion model worked out on the CPU from its formulas, for comparison with
// the pre pass and for finding where the panes are in end-to-end pictures. The hashes
// come from a HashSource: worked out here, or read from the GPU where a value must
// match the pre pass closely.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "LibraryReference.h"

namespace pane_motion {

// The effect parameters the motion reads, as the host sets them.
struct Params {
  float mode = 0;  // option index
  float count = 20;
  float size = 0.22f;
  float rate = 0.35f;
  float gravity = 1;
  float spin = 1;
  float tilt = 0.7f;
  float floor = 1;
};

// hash32 and hash21 of the common library at float inputs.
class HashSource {
 public:
  virtual ~HashSource() = default;
  virtual std::array<double, 3> Hash32(float x, float y) = 0;
  virtual double Hash21(float x, float y) = 0;
};

// The hashes worked out in double from their formulas.
class CpuHashes : public HashSource {
 public:
  std::array<double, 3> Hash32(float x, float y) override {
    return gltest::reference::Hash32<double>(x, y);
  }
  double Hash21(float x, float y) override { return gltest::reference::Hash21<double>(x, y); }
};

struct Pane {
  double posX, posY, ang, flip, scale, alpha, z, sd, homeX, homeY;
  // Distance, in the units of its argument, to the nearest floor() decision (a cycle
  // wrap, the nearest flat angle): GPU rounding may take a decision closer than about
  // 1e-5 either way.
  double margin;
};

// GLSL literals are floats: every constant enters as its float value.
inline double Lit(double x) { return float(x); }

inline double Mod(double x, double y) { return x - y * std::floor(x / y); }

inline double Smoothstep(double a, double b, double x) {
  const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// Pane i of int(Count + 0.5): start state by mode, drag, spin and flip, floor, opacity.
inline Pane Motion(int i, const Params& params, double time, double aspect, HashSource& hashes) {
  const int mode = int(params.mode + 0.5f);
  const double N = double(int(params.count + 0.5f));
  const double fi = i;
  const auto h = hashes.Hash32(float(i) * 1.37f, 3.1f);
  const auto h2 = hashes.Hash32(float(i) * 2.71f, 9.7f);
  const double g = Lit(4.9) * params.gravity;
  const double rate = params.rate;

  Pane p{};
  p.margin = 1.0;
  auto decide = [&p](double x) {
    if (x != 0) p.margin = std::min(p.margin, std::abs(x - std::round(x)));  // 0 is exact
    return std::floor(x);
  };
  p.z = fi / N;
  p.scale = Lit(0.75) + Lit(0.5) * (1.0 - p.z);
  p.sd = h[0] * 97.0 + h2[1] * 13.0;
  const double cycleLength = 1.0 / std::max(rate, Lit(0.01));

  double pos0X, pos0Y, vel0X, vel0Y, age, phase = 0, life = 0;
  if (mode == 1) {
    const double cyc = decide(time * rate);
    phase = time * rate - cyc;
    const double impactX = aspect * (Lit(0.3) + Lit(0.4) * hashes.Hash21(float(cyc), 1.f));
    const double impactY = Lit(0.4) + Lit(0.3) * hashes.Hash21(float(cyc), 2.f);
    const double cols = std::ceil(std::sqrt(N * aspect));
    const double rows = std::ceil(N / cols);
    const double cx = Mod(fi, cols), cy = std::floor(fi / cols);
    p.homeX = (cx + Lit(0.5) + (h[0] - Lit(0.5)) * Lit(0.7)) / cols * aspect;
    p.homeY = (cy + Lit(0.5) + (h[1] - Lit(0.5)) * Lit(0.7)) / rows;
    age = std::max(phase - Lit(0.25), 0.0) * cycleLength;
    const double dx = p.homeX - impactX + Lit(1e-4), dy = p.homeY - impactY + Lit(1e-4);
    const double length = std::hypot(dx, dy);
    const double speed = (Lit(0.25) + Lit(0.5) * h2[0]) /
                         (Lit(0.6) + std::hypot(p.homeX - impactX, p.homeY - impactY));
    pos0X = p.homeX;
    pos0Y = p.homeY;
    vel0X = dx / length * speed;
    vel0Y = dy / length * speed + Lit(0.25);
  } else if (mode == 2 || mode == 3) {
    const double n = std::floor(N);
    if (mode == 2) {
      p.homeX = aspect * Lit(0.5);
      p.homeY = (fi + Lit(0.5)) / n;
    } else {
      p.homeX = aspect * (fi + Lit(0.5)) / n;
      p.homeY = Lit(0.5);
    }
    phase = time * rate - decide(time * rate);
    const double delay = mode == 2 ? 1.0 - p.homeY : h[0];
    age = std::max(phase * cycleLength - delay * cycleLength * Lit(0.35), 0.0);
    pos0X = p.homeX;
    pos0Y = p.homeY;
    vel0X = (h[1] - Lit(0.5)) * Lit(0.3);
    vel0Y = Lit(0.05);
  } else {
    life = Lit(2.4) / std::max(double(params.gravity), Lit(0.2)) + Lit(1.2);
    const double t = time * rate * 2.0 + h[0] * life;
    const double cyc = decide(t / life);
    age = t - life * cyc;
    const auto hc = hashes.Hash32(float(i), float(cyc));
    pos0X = aspect * (Lit(0.05) + Lit(0.9) * hc[0]);
    pos0Y = Lit(1.15) + Lit(0.25) * hc[1];
    vel0X = (hc[2] - Lit(0.5)) * Lit(0.35);
    vel0Y = -Lit(0.1) * hc[1];
    p.homeX = pos0X;
    p.homeY = pos0Y;
    p.sd += cyc * Lit(3.7);
  }

  // Drag towards the terminal velocity (0, -g tau).
  const double tau = Lit(0.6) + Lit(1.6) * params.size * p.scale;
  const double k = std::exp(-age / tau);
  const double gv = -g * tau;
  double posX = pos0X + vel0X * tau * (1.0 - k);
  double posY = pos0Y + gv * age + (vel0Y - gv) * tau * (1.0 - k);
  const double velX = vel0X * k;
  const double velY = gv + (vel0Y - gv) * k;

  const bool strip = mode == 2 || mode == 3;
  const double m1 = strip ? Lit(0.08) : 1.0, m2 = strip ? Lit(0.25) : 1.0;
  const double spinW = (h2[1] - Lit(0.5)) * 6.0 * params.spin * m1;
  const double flipW = (h2[2] - Lit(0.5)) * 7.0 * params.spin * params.tilt * m2;
  // Strips start only slightly tilted, as they spin, and cells untilted: at home they
  // show the picture.
  p.ang = (mode == 1 ? 0.0 : (h[2] - Lit(0.5)) * Lit(0.6) * m1) + spinW * age;
  p.flip = flipW * age;

  if (params.floor > 0.5f) {
    const double rest = std::min(Lit(0.035) + Lit(0.03) * p.scale, pos0Y);  // never above its start
    if (posY < rest) {
      const double sinceImpact = (rest - posY) / std::max(-velY, Lit(0.05));
      const double bounce = -velY * Lit(0.22);
      posY = rest + std::max(bounce * sinceImpact - Lit(0.5) * g * sinceImpact * sinceImpact, 0.0);
      posX -= velX * sinceImpact * Lit(0.6);
      p.ang -= spinW * sinceImpact * Lit(0.8);
      p.flip -= flipW * sinceImpact * Lit(0.9);
      const double pi = Lit(3.14159);
      const double flat = decide(p.flip / pi + Lit(0.5)) * pi;
      p.flip += (flat - p.flip) * Smoothstep(0.0, Lit(0.4), sinceImpact);
    }
  }
  p.posX = posX;
  p.posY = posY;
  p.alpha = mode >= 1 && mode <= 3
                ? 1.0 - Smoothstep(Lit(0.85), 1.0, phase)
                : Smoothstep(0.0, Lit(0.15), age) * (1.0 - Smoothstep(Lit(0.8), 1.0, age / life));
  return p;
}

// The table row values of a pane that follow from its motion, as fxPre writes them:
// row 0 (pos, ang, flip), row 1 (scale, alpha, z, sd), row 2 (home, ...).
inline std::array<double, 10> MotionRows(const Pane& p) {
  return {p.posX, p.posY, p.ang, p.flip, p.scale, p.alpha, p.z, p.sd, p.homeX, p.homeY};
}

// The rest of a pane's table values, worked out from its angles and shape seed at a
// glass `thickness`: row 2 (..., cos and sin of ang), row 3 (cos of flip, the side shift
// of the back outline, the streak's phase), row 4 (corners of the outline, its inner
// radius over its outer one, 0, 0).
inline std::array<double, 10> DerivedRows(double ang, double flip, double sd, double thickness) {
  const double seed = sd * Lit(0.37);
  const double sides = 5.0 + std::floor((seed - std::floor(seed)) * 3.0);
  const double shift = thickness * Lit(0.16);
  return {std::cos(ang),
          std::sin(ang),
          std::cos(flip),
          std::sin(flip) * shift,
          Lit(0.35) * std::sin(ang * Lit(1.3)) * shift,
          std::sin(ang * 2.0 + flip),
          sides,
          std::cos(Lit(3.14159) / sides),
          0.0,
          0.0};
}

}  // namespace pane_motion
