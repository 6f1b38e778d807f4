// The documented update of one living piece over one frame, written out in plain C++
// (double precision) as the yardstick for the GPU simulation. It covers flight, drag,
// turbulence, the floor, the side walls, depth, rotation and ageing; body collision is
// modelled only where a test sets the mask up for it.
#pragma once

#include <algorithm>
#include <cmath>

#include "DebrisFixture.h"
#include "Materials.h"

namespace debristest {

inline double Fract(double x) { return x - std::floor(x); }

// The hash every random choice uses, in single precision as the shaders compute it.
inline float H21(float a, float b) {
  float px = float(Fract(a * 123.34f)), py = float(Fract(b * 456.21f));
  const float d = px * (px + 45.32f) + py * (py + 45.32f);
  px += d;
  py += d;
  return float(Fract(px * py));
}

struct World {
  const debris::MaterialPreset* preset;
  double dt = 1.0 / 60.0;
  double aspect = 16.0 / 9.0;
  double collide = 1.0;  // "Collide" times the preset's collide value
  double floor = 1.0;    // "Ground"
  float seed = 1.61803f;  // (frame counter mod 9973) * 0.61803 + 1
  int index = 0;
};

inline Piece ReferenceUpdate(const Piece& in, const World& w) {
  const debris::MaterialPreset& m = *w.preset;
  double x = in.s0[0], y = in.s0[1], vx = in.s0[2], vy = in.s0[3];
  double life = in.s1[0], g = in.s1[1], angle = in.s1[2], spin = in.s1[3];
  const double size = in.s2[0];
  const double scale = in.s2[3] > 0.1 ? in.s2[3] : 1.0;
  double z = in.s3[0], vz = in.s3[1], tilt = in.s3[2], tiltSpeed = in.s3[3];
  const double collide = m.mCollide * w.collide;

  const double mid = (m.mSizeMin + m.mSizeMax) / 2.0;
  const double tau = m.mTau * std::clamp(size / std::max(mid, 1e-4), 0.35, 2.8);
  const double k = std::exp(-w.dt / tau);
  const double gvy = -g * tau;  // terminal velocity (0, gvy)
  const double oldVx = vx, oldVy = vy;
  vx = oldVx * k;
  vy = gvy + (oldVy - gvy) * k;
  const float i = float(w.index);
  vx += (H21(i, w.seed) - 0.5) * m.mTurb / w.aspect * std::sqrt(w.dt) * 4.0;
  vy += (H21(w.seed, i + 5.f) - 0.5) * m.mTurb * std::sqrt(w.dt) * 4.0;
  x += oldVx * tau * (1.0 - k);
  y += gvy * w.dt + (oldVy - gvy) * tau * (1.0 - k);

  if (w.floor > 0.5 && collide > 0.0 && g > 0.05) {
    const double floorY = 0.03 + size * 0.5;
    if (y < floorY) {
      y = floorY;
      if (vy < 0.0) {
        vy = -vy * m.mRest;
        if (vy < 0.06) vy = 0.0;
        vx *= 1.0 - m.mFric * 0.7;
        spin *= 0.4;
        tiltSpeed *= 0.3;
      }
      vx *= std::exp(-w.dt * 6.0 * m.mFric);
      tilt += (std::floor(tilt / 3.14159 + 0.5) * 3.14159 - tilt) * 0.25;
    }
  }
  if (collide > 0.0) {
    if ((x < 0.0 && vx < 0.0) || (x > 1.0 && vx > 0.0)) {
      x = std::clamp(x, 0.0, 1.0);
      vx = -vx * m.mRest;
    }
  }
  vz *= k;
  z = std::clamp(z + vz * w.dt, -1.1, 3.0);
  angle += spin * w.dt;
  spin *= std::exp(-w.dt / 1.5);
  tilt += tiltSpeed * w.dt;
  tiltSpeed *= std::exp(-w.dt / 2.0);
  life -= w.dt / (m.mLife * scale);
  if (x < -0.2 || x > 1.2 || y < -0.2 || y > 1.35) life = 0.0;

  Piece out;
  out.s0 = {float(x), float(y), float(vx), float(vy)};
  out.s1 = {float(std::max(life, 0.0)), float(g), float(angle), float(spin)};
  out.s2 = {float(size), in.s2[1], 0.f, float(scale)};
  out.s3 = {float(z), float(vz), float(tilt), float(tiltSpeed)};
  return out;
}

}  // namespace debristest
