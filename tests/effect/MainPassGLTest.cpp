// PaneDrop's layer pass and main pass drawn from hand-made pane tables and compared pixel
// by pixel with the same shading worked out on the CPU: where each pane lies, what part of the picture
// it shows (whole, its own piece, mirrored, a Voronoi cell), how an edge-on pane is
// squeezed, the opacity and compositing order, the shadow, the glass looks (frost, rim,
// streak, tint, edge band, side faces), the cracks before the shatter and the mix.
#include "EffectParameters.h"
#include "GLTestSupport.h"
#include "GpuHashes.h"
#include "PaneDropShaders.h"
#include "PaneMotion.h"

#include <cmath>
#include <memory>
#include <optional>

namespace {

using gltest::FloatTarget;
using gltest::FloatTexture;
using gltest::Program;
using gltest::SetSampler;
using gltest::SetUniform;

constexpr int kWidth = 64, kHeight = 32;  // render size: aspect 2
constexpr double kAspect = double(kWidth) / kHeight;
// The input is the linear ramp (u, v, 0.25, 1) in a 256 x 128 float texture sampled
// linearly, so a pixel's colour tells which picture position the pane shows there.
constexpr int kInputWidth = 256, kInputHeight = 128;
constexpr double kBlue = 0.25;

// The panes reach the main pass through a half-float layer: each value keeps 11 bits (a
// step of 4.9e-4 at 0.5 to 1), rounded once per pane blended over it and divided by the
// rounded alpha; a shadow weaker than 1e-3 may be left out (4.5e-4 at Shadow 1). Linear
// filtering and the shading add less than 1e-4. Seen: up to 7e-4.
constexpr double kTolerance = 1e-3;
// Pixels this close to a decision (a pane's outline, a Voronoi edge) may fall either way
// in float and are not compared.
constexpr double kDecision = 1e-3;

struct TablePane {
  double posX, posY, ang, flip, scale, alpha, z, sd, homeX, homeY;
};

struct Looks {
  double glass = 0, tint = 0, thickness = 0, frost = 0;
};

struct Scene {
  const char* what;
  int mode;
  int count;
  double content = 0, floor = 0, shadow = 0, size = 0.22, rate = 1, time = 0.5;
  std::vector<TablePane> panes;
  Looks looks = {};
  double mix = 1, volume = 0;
};

double Smoothstep(double a, double b, double x) {
  const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

using Rgb = std::array<double, 3>;

Rgb Mix(const Rgb& a, const Rgb& b, double t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// Premultiplied `colour` clamped, at coverage `al`, over `res`.
void Over(std::array<double, 4>& res, const Rgb& colour, double al) {
  for (int c = 0; c < 3; ++c) res[c] = std::clamp(colour[c], 0.0, 1.0) * al + res[c] * (1 - al);
  res[3] = al + res[3] * (1 - al);
}

double ShardShape(double lx, double ly, double sd, int mode) {
  if (mode == 2 || mode == 3) return std::min(0.5 - std::abs(lx), 0.5 - std::abs(ly));
  const double pi = double(3.14159f), tau = double(6.28318f);
  const double n = 5.0 + std::floor((sd * double(0.37f) - std::floor(sd * double(0.37f))) * 3.0);
  const double th = std::atan2(ly, lx) + sd;
  const double sector = tau / n;
  const double rp = std::cos(pi / n) / std::cos(th - sector * std::floor(th / sector) - pi / n);
  const double jag = double(0.85f) + double(0.15f) * std::sin(th * 3.0 + sd * 2.0);
  return 0.5 * rp * jag - std::hypot(lx, ly);
}

// The input at uv: clamped to the picture, then to the centres of the edge texels.
Rgb Input(double u, double v) {
  return {std::clamp(std::clamp(u, 0.0, 1.0), 0.5 / kInputWidth, 1 - 0.5 / kInputWidth),
          std::clamp(std::clamp(v, 0.0, 1.0), 0.5 / kInputHeight, 1 - 0.5 / kInputHeight), kBlue};
}

// The frosted-glass jitter hashes of every pixel, hash22 - 0.5 for k = 1..5, from the GPU
// (run-time arguments as in the shader; see GpuHashes.h for why not from the CPU).
using Jitter = std::vector<std::array<double, 10>>;

// The main pass at pixel (x, y). Returns nothing when the pixel sits on a decision.
class Shading {
 public:
  Shading(const Scene& scene, pane_motion::HashSource& hashes, const Jitter& jitter)
      : scene_(scene), hashes_(hashes), jitter_(jitter) {
    const double n = scene.count;
    cols_ = std::ceil(std::sqrt(n * kAspect));
    rows_ = std::ceil(n / cols_);
    for (int j = 0; j < scene.count; ++j) {
      const auto h = hashes.Hash32(float(j) * 1.37f, 3.1f);
      const double cx = j % int(cols_), cy = std::floor(j / cols_);
      seeds_.push_back({(cx + 0.5 + (h[0] - 0.5) * double(0.7f)) * kAspect / cols_,
                        (cy + 0.5 + (h[1] - 0.5) * double(0.7f)) / rows_});
    }
  }

  // The seed of shatter cell j: the home a table for these hashes must hold.
  std::array<double, 2> Seed(int j) const { return seeds_[size_t(j)]; }

  std::optional<std::array<double, 4>> At(int x, int y) const {
    const double px = (x + 0.5) / kHeight, py = (y + 0.5) / kHeight;
    const int mode = scene_.mode;
    std::array<double, 4> res{0, 0, 0, 0};
    for (int i = 0; i < scene_.count; ++i) {
      const TablePane& p = scene_.panes[size_t(i)];
      if (p.alpha <= 0.001) continue;
      const auto [extX, extY] = Extent(p);
      const double fl = std::cos(p.flip), fore = std::max(std::abs(fl), double(0.08f));
      // What a pane shows is decided here at every pixel, wherever its mesh may reach.
      const double dx = px - p.posX, dy = py - p.posY;
      const double ca = std::cos(p.ang), sa = std::sin(p.ang);
      const double lx = (ca * dx + sa * dy) / fore, ly = -sa * dx + ca * dy;
      const double lnx = lx / (2 * extX), lny = ly / (2 * extY);
      double inside;
      if (mode == 1) {
        const auto owner = Owner(p.homeX + lx, p.homeY + ly);
        if (!owner) return std::nullopt;
        inside = *owner == i ? 0.01 : -1.0;
      } else {
        inside = ShardShape(lnx, lny, p.sd, mode);
        if (std::abs(inside) < kDecision) return std::nullopt;
      }
      const Looks& looks = scene_.looks;
      const double px1 = 1.0 / kHeight, depth = 1 - p.z * 0.25;
      const double paneSide = std::max({extX, extY, 1e-3});

      // Side face: the back outline shifted by the tilt.
      const double tx = std::sin(p.flip) * looks.thickness * 0.16;
      const double ty = 0.35 * std::sin(p.ang * 1.3) * looks.thickness * 0.16;
      const double insideB = mode == 1 ? -1.0 : ShardShape(lnx - tx, lny - ty, p.sd, mode);
      if (inside <= 0 && looks.thickness > 0 && mode != 1 && std::abs(insideB) < kDecision)
        return std::nullopt;
      if (inside <= 0 && insideB > 0 && looks.thickness > 0) {
        const double sideT = std::clamp(insideB / std::max(std::hypot(tx, ty) * 0.5, 1e-4), 0.0, 1.0);
        Rgb side = Mix({0.05, 0.28, 0.24}, {0.45, 0.85, 0.75}, sideT);
        const double hlB = 1 - Smoothstep(0, 2 * px1 / paneSide, insideB);
        const Rgb light = {0.8, 1.0, 0.95};
        for (int c = 0; c < 3; ++c) side[c] = side[c] * depth + light[c] * hlB * 0.7 * looks.glass;
        Over(res, side, (0.75 + 0.2 * hlB) * p.alpha);
        continue;
      }
      if (inside <= 0) continue;
      const double rim = mode == 1 ? 0 : 1 - Smoothstep(0, 3 * px1 / paneSide, inside);

      double su, sv;
      if (scene_.content > 0.5 || mode != 0) {
        su = (p.homeX + lx) / kAspect, sv = p.homeY + ly;
      } else {
        su = std::clamp(lnx + 0.5, 0.0, 1.0), sv = std::clamp(lny + 0.5, 0.0, 1.0);
      }
      if (mode == 0 && fl < 0) su = 1 - su;
      // Frosted glass: the mean of six samples around the position, softened and lifted.
      Rgb col = Input(su, sv);
      const auto& jitter = jitter_[size_t(y * kWidth + x)];
      for (int k = 0; k < 5; ++k) {
        const double spread = looks.frost * 0.035;
        const Rgb sample = Input(su + jitter[2 * k] * spread, sv + jitter[2 * k + 1] * spread);
        for (int c = 0; c < 3; ++c) col[c] += sample[c];
      }
      for (double& c : col) c /= 6;
      col = Mix(col, {col[0] * 0.85 + 0.1, col[1] * 0.85 + 0.13, col[2] * 0.85 + 0.13}, looks.frost * 0.6);

      const double fres = (1 - fore) * (1 - fore);
      const Rgb tint = {0.55, 0.85, 0.82};
      col = Mix(col, {col[0] * tint[0] + tint[0] * 0.08, col[1] * tint[1] + tint[1] * 0.08,
                      col[2] * tint[2] + tint[2] * 0.08}, looks.tint);
      if (fl < 0) col = Mix({0, 0, 0}, col, double(0.7f));
      const double u = (lnx + lny * 0.6 - std::sin(p.ang * 2 + p.flip) * 0.5) * 7;
      const double streak = std::exp(-u * u);
      const double glint = (rim * 1.2 + streak * 0.35 + fres * 0.6) * looks.glass;
      double band = 0, inner = 0;
      if (mode != 1) {
        band = 1 - Smoothstep(0, looks.thickness * 0.07 + 1e-4, inside);
        const double w = (inside - looks.thickness * 0.07) / (1.5 * px1 / paneSide);
        inner = std::exp(-w * w);
      }
      col = Mix(col, {col[0] * 0.35 + 0.04, col[1] * 0.62 + 0.16, col[2] * 0.56 + 0.14}, band * 0.85);
      const double al =
          std::clamp(std::max({1 - fres * 0.5, band * 0.8, (rim * 0.9 + streak * 0.25 + 0.12) * looks.glass}),
                     0.0, 1.0) * p.alpha * depth;
      const Rgb glintColour = {0.75, 1.0, 0.95}, line = {0.7, 1.0, 0.92};
      Rgb colour;
      for (int c = 0; c < 3; ++c)
        colour[c] = col[c] * depth + glintColour[c] * glint + line[c] * inner * 0.45 * looks.glass;
      Over(res, colour, al);
    }
    if (mode == 1 && !Cracked(px, py, res)) return std::nullopt;
    res[3] += Shadow(x, y) * scene_.shadow * 0.45 * (1 - res[3]);
    // Straight colour clamped to 1, laid over the (opaque) input by Mix.
    const Rgb input = Input(px / kAspect, py);
    const double a = 1 + (res[3] - 1) * scene_.mix;
    for (int c = 0; c < 3; ++c) {
      const double straight = res[3] > 1e-4 ? std::clamp(res[c] / res[3], 0.0, 1.0) : 0.0;
      res[c] = (input[c] + (straight - input[c]) * scene_.mix) * a;
    }
    res[3] = a;
    return res;
  }

 private:
  std::array<double, 2> Extent(const TablePane& p) const {
    const double n = scene_.count;
    if (scene_.mode == 2) return {kAspect * 0.5, 0.5 / n};
    if (scene_.mode == 3) return {kAspect * 0.5 / n, 0.5};
    if (scene_.mode == 1) return {kAspect / cols_ * 0.75, 1.0 / rows_ * 0.75};
    return {scene_.size * p.scale, scene_.size * p.scale};
  }

  // The strongest of the panes' floor shadows at P.
  double StrongestShadow(double px, double py) const {
    if (scene_.floor < 0.5 || scene_.shadow <= 0) return 0;
    const double fy = double(0.035f);
    double strongest = 0;
    for (const TablePane& p : scene_.panes) {
      if (p.alpha <= 0.001) continue;
      const double extX = Extent(p)[0];
      const double sx = px - p.posX, sy = (py - fy) * 6.0;
      strongest = std::max(strongest, std::exp(-(sx * sx + sy * sy) / (extX * extX * 1.2 + 1e-4)) *
                                          std::exp(-std::max(p.posY - fy, 0.0) * 4.0) * p.alpha);
    }
    return strongest;
  }

  // The shadow at pixel (x, y): the strongest, worked out at the centres of a grid of half
  // the frame's size and filtered linearly from there (smooth shadows need no more).
  double Shadow(int x, int y) const {
    constexpr int kGridWidth = (kWidth + 1) / 2, kGridHeight = (kHeight + 1) / 2;
    const double tx = std::clamp((x + 0.5) / kWidth * kGridWidth - 0.5, 0.0, kGridWidth - 1.0);
    const double ty = std::clamp((y + 0.5) / kHeight * kGridHeight - 0.5, 0.0, kGridHeight - 1.0);
    const int x0 = int(tx), y0 = int(ty), x1 = std::min(x0 + 1, kGridWidth - 1), y1 = std::min(y0 + 1, kGridHeight - 1);
    auto at = [&](int gx, int gy) {
      return StrongestShadow((gx + 0.5) / kGridWidth * kAspect, (gy + 0.5) / kGridHeight);
    };
    const double fx = tx - x0, fy = ty - y0;
    return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
  }

  // In the first quarter of a shatter cycle: the input with the cracks in place of the
  // cells. False when P sits on a decision.
  bool Cracked(double px, double py, std::array<double, 4>& res) const {
    const double cycles = float(scene_.time) * float(scene_.rate);  // as the GPU multiplies
    const double cycle = std::floor(cycles), phase = cycles - cycle;
    if (phase >= 0.25) return true;
    const double ix = kAspect * (double(0.3f) + double(0.4f) * hashes_.Hash21(float(cycle), 1.f));
    const double iy = double(0.4f) + double(0.3f) * hashes_.Hash21(float(cycle), 2.f);
    const double reach = Smoothstep(0, 0.25, phase) * 1.2;
    const double dx = px - ix, dy = py - iy, r = std::hypot(dx, dy), ring = r * 30;
    if (std::abs(r - reach) < kDecision || std::abs(ring - std::round(ring)) < kDecision) return false;
    const double lines = std::abs(std::sin(std::atan2(dy, dx) * 9 +
                                           hashes_.Hash21(float(std::floor(ring)), 0.f))) * r * 0.2;
    const double crack = (1 - Smoothstep(0, 1.5 / kHeight, lines)) * (r <= reach ? 1 : 0);
    const Rgb light = {0.8, 1.0, 0.95};
    const Rgb input = Input(px / kAspect, py);
    for (int c = 0; c < 3; ++c) res[c] = input[c] + light[c] * crack * scene_.looks.glass;
    res[3] = 1;
    return true;
  }

  // The shatter cell whose seed is nearest to (hx, hy) among the 3 x 3 cells around it.
  std::optional<int> Owner(double hx, double hy) const {
    const double cw = kAspect / cols_, ch = 1.0 / rows_;
    const double bx = std::floor(hx / cw), by = std::floor(hy / ch);
    double best = 1e20, second = 1e20;
    int winner = -1;
    for (int ry = -1; ry <= 1; ++ry)
      for (int rx = -1; rx <= 1; ++rx) {
        const double cx = bx + rx, cy = by + ry;
        if (cx < 0 || cx >= cols_ || cy < 0 || cy >= rows_) continue;
        const int j = int(cy * cols_ + cx);
        if (j >= scene_.count) continue;
        const double dist = std::hypot(hx - seeds_[size_t(j)][0], hy - seeds_[size_t(j)][1]);
        if (dist < best) {
          second = best, best = dist, winner = j;
        } else {
          second = std::min(second, dist);
        }
      }
    if (winner >= 0 && second - best < kDecision) return std::nullopt;
    return winner;  // -1: no cell around hp exists
  }

  const Scene& scene_;
  pane_motion::HashSource& hashes_;
  const Jitter& jitter_;
  double cols_, rows_;
  std::vector<std::array<double, 2>> seeds_;
};

class MainPass : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    passes_ = std::make_unique<PaneDropPasses>();
    ASSERT_EQ(passes_->Failure(), "");
    std::vector<float> ramp;
    for (int y = 0; y < kInputHeight; ++y)
      for (int x = 0; x < kInputWidth; ++x)
        ramp.insert(ramp.end(), {(x + 0.5f) / kInputWidth, (y + 0.5f) / kInputHeight, float(kBlue), 1.f});
    input_ = std::make_unique<FloatTexture>(kInputWidth, kInputHeight, ramp, GL_LINEAR);
    hashes_ = std::make_unique<pane_motion::GpuHashes>();
    hashes_->Read(pane_motion::Params{}, 0);

    fx::ShaderSwitches plain;  // the body alone behind the library
    plain.bodyHandlesInertia = true;
    const std::string probe =
        "uniform float probeK;\n"
        "void main() { fragColor = vec4( hash22( gl_FragCoord.xy * 0.37 + probeK * 3.1 ) - 0.5, 0.0, 0.0 ); }\n";
    const auto jitter = gltest::EffectProgram(fx::AssembleEffectShaders(probe, plain).main);
    ASSERT_NE(jitter->id, 0u) << jitter->log;
    jitter_.resize(kWidth * kHeight);
    for (int k = 1; k <= 5; ++k) {
      SetUniform(*jitter, "probeK", float(k));
      FloatTarget target(kWidth, kHeight);
      gltest::DrawQuad(*jitter, target);
      const std::vector<float> v = target.Read();
      for (size_t i = 0; i < jitter_.size(); ++i) {
        jitter_[i][2 * (k - 1)] = v[i * 4];
        jitter_[i][2 * (k - 1) + 1] = v[i * 4 + 1];
      }
    }
  }

  // `mask`: the analysis field the volume shading reads (unit 1), 16 x 8 texels.
  std::vector<float> Draw(const Scene& scene, GLuint mask = 0) {
    std::vector<float> table(40 * 5 * 4, 0.f);
    for (size_t i = 0; i < scene.panes.size(); ++i) {
      const TablePane& p = scene.panes[i];
      const double motion[10] = {p.posX, p.posY, p.ang, p.flip, p.scale, p.alpha, p.z, p.sd, p.homeX, p.homeY};
      const auto derived = pane_motion::DerivedRows(p.ang, p.flip, p.sd, scene.looks.thickness);
      for (int v = 0; v < 20; ++v)
        table[((v / 4) * 40 + i) * 4 + size_t(v % 4)] = float(v < 10 ? motion[v] : derived[size_t(v - 10)]);
    }
    const FloatTexture pre(40, 5, table);
    const std::vector<std::pair<const char*, double>> values = {
        {"Mode", scene.mode},      {"Content", scene.content}, {"Count", scene.count},
        {"Size", scene.size},      {"Rate", scene.rate},       {"Floor", scene.floor},
        {"Shadow", scene.shadow},  {"Glass", scene.looks.glass}, {"Tint", scene.looks.tint},
        {"Frost", scene.looks.frost}, {"Thickness", scene.looks.thickness}, {"Volume_3D", scene.volume},
        {"Mix", scene.mix},        {"Motion_Mode", 0},         {"Inertia", 0}};
    Settings settings;
    for (const auto& [name, value] : values) settings[name] = float(value);
    FrameInputs inputs;
    inputs.input = input_->id;
    inputs.mask = mask;
    const float time = float(scene.time);
    const auto layers = passes_->Layers(pre.id, settings, time, {kWidth, kHeight}, inputs);
    return passes_->Main(pre.id, *layers, settings, time, {kWidth, kHeight}, inputs);
  }

  // Every pixel of the scene against the CPU shading; returns how many were compared.
  // `comparedAtLeast`: the fraction of pixels that must lie clear of every decision.
  int Check(const Scene& scene, double comparedAtLeast = 0.9) {
    SCOPED_TRACE(scene.what);
    const Shading shading(scene, *hashes_, jitter_);
    const std::vector<float> pixels = Draw(scene);
    int compared = 0, covered = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const auto expected = shading.At(x, y);
        if (!expected) continue;
        ++compared;
        covered += (*expected)[3] > 0;
        for (int c = 0; c < 4; ++c)
          EXPECT_NEAR(pixels[size_t(y * kWidth + x) * 4 + size_t(c)], (*expected)[c], kTolerance)
              << "pixel " << x << "," << y << " channel " << c;
      }
    EXPECT_GT(compared, kWidth * kHeight * comparedAtLeast) << "too many pixels on a decision";
    EXPECT_GT(covered, kWidth * kHeight / 10) << "the panes cover too little to show anything";
    return compared;
  }

  std::unique_ptr<PaneDropPasses> passes_;
  std::unique_ptr<FloatTexture> input_;
  std::unique_ptr<pane_motion::GpuHashes> hashes_;
  Jitter jitter_;
};

const double kPi = 3.14159265358979;

// Four falling mirrors: front and turned, back (mirrored), edge-on (cos(flip) = 0.001,
// so the side seen is not left to rounding), and a half-transparent one on top of the
// back one.
std::vector<TablePane> Mirrors() {
  return {{0.55, 0.5, 0.4, 0.5, 1.25, 1, 0, 5.3, 0.9, 1.2},
          {1.2, 0.45, -0.2, kPi, 1.1, 1, 0.25, 2.1, 1.1, 1.3},
          {1.65, 0.55, 0.1, kPi / 2 - 0.001, 1.2, 1, 0.5, 7.7, 0.4, 1.25},
          {1.35, 0.6, 0.9, 0.2, 0.9, 0.6, 0.75, 11.9, 1.5, 1.35}};
}

TEST_F(MainPass, MirrorsShowTheWholePictureOrTheirPlaceAboveIt) {
  Check({"Whole Source: the whole picture on each pane", 0, 4, 0, 0, 0, 0.22, 1, 0.5, Mirrors()});
  Check({"Piece of Source: the picture at the spawn point, pinned to the top row", 0, 4, 1, 0, 0,
         0.22, 1, 0.5, Mirrors()});
}

TEST_F(MainPass, GlassLooksFollowThePanes) {
  // Rim, streak, tint, reflection towards edge-on, the thick edge band with its inner
  // line and the side faces of tilted panes; cells have no rim, band or side.
  const Looks glass{0.7, 0.25, 0.5, 0.35}, thick{1, 1, 1, 1};
  std::vector<TablePane> cells;
  Scene shatter{"cells", 1, 7, 0, 0, 0, 0.22, 1, 0.5, {}, thick};
  const Shading seeds(shatter, *hashes_, jitter_);
  for (int j = 0; j < 7; ++j) {
    const auto seed = seeds.Seed(j);
    shatter.panes.push_back({seed[0] + 0.02 * j, seed[1], 0.1 * j, 0.3 * j, 1, 1, j / 7.0, 1, seed[0], seed[1]});
  }
  Check({"mirrors at the default looks", 0, 4, 0, 0, 0, 0.22, 1, 0.5, Mirrors(), glass});
  Check({"mirrors at the strongest looks", 0, 4, 1, 0, 0, 0.22, 1, 0.5, Mirrors(), thick});
  Check(shatter);
}

TEST_F(MainPass, BeforeTheShatterThePictureCracksFromTheImpactPoint) {
  Scene scene{"", 1, 7, 0, 0, 0, 0.22, 1, 0.0, Mirrors(), {1, 0, 0}};
  scene.panes.resize(7, scene.panes[0]);
  for (double phase : {0.0, 0.08, 0.2}) {
    scene.time = phase;
    scene.what = phase == 0 ? "phase 0: no crack" : phase < 0.1 ? "phase 0.08" : "phase 0.2";
    Check(scene);
  }
}

TEST_F(MainPass, MixLaysTheEffectOverTheInput) {
  Scene scene{"Mix 0.3", 0, 4, 0, 1, 1, 0.22, 1, 0.5, Mirrors(), {0.7, 0.25, 0.5}};
  scene.mix = 0.3;
  Check(scene);
}

TEST_F(MainPass, VolumeShadingActsOnlyWhereTheFieldHasASubject) {
  // A round subject on the left half of the field: Volume_3D shades the result there
  // (its edge, at least), and leaves it alone where the field is empty.
  std::vector<float> field;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const float inside = std::hypot((x + 0.5f) / 16 * 2 - 0.5f, (y + 0.5f) / 8 - 0.5f) < 0.3f;
      field.insert(field.end(), {inside, inside, inside, 0.5f});
    }
  const FloatTexture mask(16, 8, field, GL_LINEAR);
  Scene scene{"", 0, 4, 0, 0, 0, 0.22, 1, 0.5, Mirrors(), {0.7, 0.25, 0.5}};
  const std::vector<float> flat = Draw(scene, mask.id);
  scene.volume = 1;
  const std::vector<float> shaded = Draw(scene, mask.id);
  int changedLeft = 0, changedRight = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 4; ++c) {
        const size_t k = size_t(y * kWidth + x) * 4 + size_t(c);
        if (std::abs(shaded[k] - flat[k]) > kTolerance) (x < kWidth / 2 ? changedLeft : changedRight)++;
      }
  EXPECT_GT(changedLeft, 0);
  EXPECT_EQ(changedRight, 0);
}

TEST_F(MainPass, PanesCastASoftShadowOnTheFloor) {
  std::vector<TablePane> panes = Mirrors();
  panes[0].posY = 0.12;  // low: a dark shadow; the others higher up, fainter
  Check({"shadow of every pane", 0, 4, 0, 1, 1, 0.22, 1, 0.5, panes});
}

TEST_F(MainPass, StripsShowTheirOwnPieceOfThePicture) {
  std::vector<TablePane> horizontal, vertical;
  for (int i = 0; i < 4; ++i) {
    const double z = i / 4.0, sd = 3.0 + i;
    horizontal.push_back({kAspect / 2 + 0.05 * i, (i + 0.5) / 4 - 0.03 * i, 0.04 * (i - 1.5),
                          0.35 * i, 1.25 - 0.5 * z, 1 - 0.1 * i, z, sd, kAspect / 2, (i + 0.5) / 4});
    vertical.push_back({kAspect * (i + 0.5) / 4 + 0.02 * i, 0.5 - 0.04 * i, -0.03 * (i - 1.5),
                        0.4 * i, 1.25 - 0.5 * z, 1, z, sd, kAspect * (i + 0.5) / 4, 0.5});
  }
  Check({"horizontal strips, moved, tipped and flipped", 2, 4, 0, 0, 0, 0.22, 1, 0.5, horizontal});
  Check({"vertical strips, moved, tipped and flipped", 3, 4, 0, 0, 0, 0.22, 1, 0.5, vertical});
  Check({"vertical strips as thick glass", 3, 4, 0, 0, 0, 0.22, 1, 0.5, vertical, {0.7, 0.25, 1}});
}

TEST_F(MainPass, ShatterCellsShowExactlyTheirOwnVoronoiCell) {
  // Seven cells of a 4 x 2 grid (aspect 2; the eighth cell does not exist) at their
  // seeds, so together they show the picture; then two of them moved and turned,
  // carrying their cell's content along.
  Scene scene{"cells at home", 1, 7, 0, 0, 0, 0.22, 1, 0.5, {}};
  const Shading seeds(scene, *hashes_, jitter_);
  for (int j = 0; j < 7; ++j) {
    const auto seed = seeds.Seed(j);
    scene.panes.push_back({seed[0], seed[1], 0, 0, 1, 1, j / 7.0, 1, seed[0], seed[1]});
  }
  Check(scene);
  scene.what = "two cells flown and turned";
  scene.panes[2].posX += 0.1, scene.panes[2].posY -= 0.15, scene.panes[2].ang = 0.5;
  scene.panes[5].posX -= 0.2, scene.panes[5].ang = -0.3, scene.panes[5].flip = 2.5;
  Check(scene);
}

TEST_F(MainPass, ShatterCellsCoverThePictureAtTheBreak) {
  // The pane table of the motion model as the picture breaks and a moment later: every
  // cell shows what its seed wins, far corners of cells and the part-filled last row
  // included, at every grid the counts give; at the break itself, with the cells at
  // home, they leave no pixel uncovered.
  for (int count : {4, 7, 12, 20, 40})
    for (double time : {0.25, 0.26}) {
      pane_motion::Params params;
      params.mode = 1;
      params.count = float(count);
      params.rate = 1;
      hashes_->Read(params, time);
      Scene scene{"", 1, count, 0, 0, 0, params.size, params.rate, time, {}};
      for (int i = 0; i < count; ++i) {
        const pane_motion::Pane p = pane_motion::Motion(i, params, time, kAspect, *hashes_);
        scene.panes.push_back({p.posX, p.posY, p.ang, p.flip, p.scale, p.alpha, p.z, p.sd, p.homeX, p.homeY});
      }
      const std::string what = "Count " + std::to_string(count) + " at time " + std::to_string(time);
      scene.what = what.c_str();
      // Forty cells moved apart, each searched at its own point, meet more Voronoi edges.
      Check(scene, 0.75);
      if (time > 0.25) continue;
      const std::vector<float> pixels = Draw(scene);
      int holes = 0;
      for (size_t k = 3; k < pixels.size(); k += 4) holes += pixels[k] < 0.7f;  // a cell: >= 0.75
      EXPECT_EQ(holes, 0) << what;
    }
}

}  // namespace
