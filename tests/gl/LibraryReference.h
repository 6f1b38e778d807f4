// The library's hashes and noises worked out on the CPU from their formulas, for
// comparison with the GPU. T = double gives the reference; T = float shows whether a
// point sits on a decision (a fract wrap, a lattice cell edge) where float rounding on
// the GPU may legitimately go either way. GLSL literals are floats, so every constant
// enters as its float value: that value, not the decimal, decides lattice cells at exact
// multiples of 1/7 and 1/289.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace gltest::reference {

template <typename T>
T Lit(double x) {
  return T(float(x));
}

template <typename T>
T Fract(T x) {
  return x - std::floor(x);
}

template <typename T>
T Hash11(T p) {
  p = Fract(p * Lit<T>(0.1031));
  p *= p + Lit<T>(33.33);
  p *= p + p;
  return Fract(p);
}

template <typename T>
T Hash21(T x, T y) {
  T a = Fract(x * Lit<T>(0.1031)), b = Fract(y * Lit<T>(0.1031)), c = a;
  const T d = a * (b + Lit<T>(33.33)) + b * (c + Lit<T>(33.33)) + c * (a + Lit<T>(33.33));
  a += d, b += d, c += d;
  return Fract((a + b) * c);
}

// p3 = fract((x, y, x) * (0.1031, 0.1030, 0.0973)); p3 += dot(p3, swizzled p3 + 33.33).
template <typename T>
std::array<T, 3> HashSeed(T x, T y, bool yxz) {
  T a = Fract(x * Lit<T>(0.1031)), b = Fract(y * Lit<T>(0.1030)), c = Fract(x * Lit<T>(0.0973));
  const T k = Lit<T>(33.33);
  const T d = yxz ? a * (b + k) + b * (a + k) + c * (c + k) : a * (b + k) + b * (c + k) + c * (a + k);
  return {a + d, b + d, c + d};
}

template <typename T>
std::array<T, 2> Hash22(T x, T y) {
  const auto p = HashSeed(x, y, false);
  return {Fract((p[0] + p[1]) * p[2]), Fract((p[0] + p[2]) * p[1])};
}

template <typename T>
std::array<T, 3> Hash32(T x, T y) {
  const auto p = HashSeed(x, y, true);
  return {Fract((p[0] + p[1]) * p[2]), Fract((p[0] + p[2]) * p[1]), Fract((p[1] + p[2]) * p[0])};
}

template <typename T>
T Vnoise(T x, T y) {
  const T ix = std::floor(x), iy = std::floor(y);
  const T fx = x - ix, fy = y - iy;
  const T ux = fx * fx * (T(3) - T(2) * fx), uy = fy * fy * (T(3) - T(2) * fy);
  const T a = Hash21(ix, iy), b = Hash21(ix + T(1), iy);
  const T c = Hash21(ix, iy + T(1)), d = Hash21(ix + T(1), iy + T(1));
  const T bottom = a + (b - a) * ux, top = c + (d - c) * ux;
  return bottom + (top - bottom) * uy;
}

template <typename T>
T Mod289(T x) {
  return x - std::floor(x * Lit<T>(1.0 / 289.0)) * T(289);
}

template <typename T>
T Permute(T x) {
  return Mod289((x * T(34) + T(1)) * x);
}

template <typename T>
T Step(T edge, T x) {
  return x < edge ? T(0) : T(1);
}

// Simplex noise: skew to the lattice cell, four corners, a gradient per corner from the
// 7 × 7 grid of its permuted index, kernels (0.6 - d²)⁴, times 42.
template <typename T>
T Snoise(T vx, T vy, T vz) {
  const T c6 = Lit<T>(1.0 / 6.0), c3 = Lit<T>(1.0 / 3.0);
  const T v[3] = {vx, vy, vz};
  const T skew = (vx + vy + vz) * c3;
  T i[3], x0[3];
  for (int k = 0; k < 3; ++k) i[k] = std::floor(v[k] + skew);
  const T unskew = (i[0] + i[1] + i[2]) * c6;
  for (int k = 0; k < 3; ++k) x0[k] = v[k] - i[k] + unskew;
  const T g[3] = {Step(x0[1], x0[0]), Step(x0[2], x0[1]), Step(x0[0], x0[2])};
  const T l[3] = {T(1) - g[0], T(1) - g[1], T(1) - g[2]};
  const T i1[3] = {std::min(g[0], l[2]), std::min(g[1], l[0]), std::min(g[2], l[1])};
  const T i2[3] = {std::max(g[0], l[2]), std::max(g[1], l[0]), std::max(g[2], l[1])};
  T corner[4][3];
  for (int k = 0; k < 3; ++k) {
    corner[0][k] = x0[k];
    corner[1][k] = x0[k] - i1[k] + c6;
    corner[2][k] = x0[k] - i2[k] + c3;
    corner[3][k] = x0[k] - T(0.5);
  }
  for (T& ik : i) ik = Mod289(ik);

  const T n = Lit<T>(0.142857142857);
  const T ns[3] = {n * T(2), n * T(0.5) - T(1), n};
  const T zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
  const T* const offsets[4] = {zero, i1, i2, one};
  T sum = 0;
  for (int c = 0; c < 4; ++c) {
    const T* offset = offsets[c];
    const T p = Permute(Permute(Permute(i[2] + offset[2]) + i[1] + offset[1]) + i[0] + offset[0]);
    const T j = p - T(49) * std::floor(p * ns[2] * ns[2]);
    const T gxi = std::floor(j * ns[2]);
    const T gyi = std::floor(j - T(7) * gxi);
    const T gx = gxi * ns[0] + ns[1], gy = gyi * ns[0] + ns[1];
    const T h = T(1) - std::abs(gx) - std::abs(gy);
    const T sh = -Step(h, T(0));
    T grad[3] = {gx + (std::floor(gx) * T(2) + T(1)) * sh, gy + (std::floor(gy) * T(2) + T(1)) * sh, h};
    const T norm = Lit<T>(1.79284291400159) -
                   Lit<T>(0.85373472095314) * (grad[0] * grad[0] + grad[1] * grad[1] + grad[2] * grad[2]);
    const T* x = corner[c];
    T m = std::max(Lit<T>(0.6) - (x[0] * x[0] + x[1] * x[1] + x[2] * x[2]), T(0));
    m = m * m;
    sum += m * m * norm * (grad[0] * x[0] + grad[1] * x[1] + grad[2] * x[2]);
  }
  return T(42) * sum;
}

template <typename T>
T Fbm2(T x, T y) {
  const T c = std::cos(T(0.5)), s = std::sin(T(0.5));
  T sum = 0, amp = T(0.5);
  for (int k = 0; k < 5; ++k) {
    sum += amp * Vnoise(x, y);
    amp *= T(0.5);
    const T rx = c * x - s * y, ry = s * x + c * y;
    x = rx * Lit<T>(2.03) + Lit<T>(11.7);
    y = ry * Lit<T>(2.03) + Lit<T>(11.7);
  }
  return sum / T(0.96875);
}

template <typename T>
T Fbm3(T x, T y, T z) {
  T sum = 0, amp = T(0.5);
  for (int k = 0; k < 4; ++k) {
    sum += amp * Snoise(x, y, z);
    amp *= T(0.5);
    x = x * Lit<T>(2.02) + Lit<T>(5.1);
    y = y * Lit<T>(2.02) + Lit<T>(1.7);
    z = z * Lit<T>(2.02) + Lit<T>(9.3);
  }
  return T(0.5) + T(0.5) * sum / T(0.9375);
}

}  // namespace gltest::reference
