// The layer pass's meshes hold everything a pane shows. Each pane is drawn alone by the
// layer program over pane tables from the real pre pass, every fragment it keeps counted
// (its mesh, less what its fragments discard), and compared pixel by pixel with what the
// pane shows there by a model that knows nothing of meshes, worked out on the CPU from the
// table read back: a falling pane or a strip shows where the pixel's point of the picture
// (late by the lag where the picture rides the body) lies inside its outline or, with
// thickness, inside its side face's back outline; a shatter cell where its seed wins the
// search over the 3 x 3 grid cells around the point carried home. No pixel a pane shows
// may be missing from the layer, none may be shown twice or where its pane does not show,
// and the maxima layer holds the strongest of the panes' shadows wherever that is at least
// the strength the effect leaves out below.
#include "EffectParameters.h"
#include "GLTestSupport.h"
#include "PICT_PaneDrop.h"
#include "PaneDropShaders.h"
#include "PaneMotion.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace {

using gltest::FloatTarget;
using gltest::FloatTexture;

constexpr int kWidth = 160, kHeight = 80;
constexpr double kAspect = double(kWidth) / kHeight;
constexpr int kField = 16;  // texels across the inertia field, half as many down
// Where the model's decision (an outline's signed distance in the pane's units, the seed a
// point that close to it picks) lies this close to its threshold, the GPU's float may take
// it either way: the pixel is not compared.
constexpr double kDecision = 1e-4;
// The strength below which the effect may leave a shadow out (shadowFloor in the body);
// within 1 % of it the model does not say.
constexpr double kShadowFloor = 1e-3;

// GLSL literals are floats.
double Lit(double x) { return float(x); }

double Smoothstep(double a, double b, double x) {
  const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// One pane as the pre pass wrote it into the table.
struct TablePane {
  double posX, posY, ang, flip, scale, alpha, z, sd, homeX, homeY, cosA, sinA, flipCos, sideX, sideY,
      glint, sides, apothem;
};

std::vector<TablePane> ReadPanes(const std::vector<float>& table) {
  std::vector<TablePane> panes(40);
  for (int i = 0; i < 40; ++i) {
    double v[20];
    for (int k = 0; k < 20; ++k) v[k] = table[size_t(((k / 4) * 40 + i) * 4 + k % 4)];
    panes[size_t(i)] = {v[0], v[1], v[2],  v[3],  v[4],  v[5],  v[6],  v[7],  v[8],
                        v[9], v[10], v[11], v[12], v[13], v[14], v[15], v[16], v[17]};
  }
  return panes;
}

std::vector<float> WritePanes(const std::vector<TablePane>& panes) {
  std::vector<float> table(40 * 5 * 4, 0.f);
  for (size_t i = 0; i < panes.size(); ++i) {
    const TablePane& p = panes[i];
    const double v[20] = {p.posX, p.posY, p.ang, p.flip, p.scale, p.alpha, p.z, p.sd, p.homeX, p.homeY,
                          p.cosA, p.sinA, p.flipCos, p.sideX, p.sideY, p.glint, p.sides, p.apothem, 0, 0};
    for (int k = 0; k < 20; ++k) table[((k / 4) * 40 + i) * 4 + size_t(k % 4)] = float(v[k]);
  }
  return table;
}

struct Case {
  std::string what;
  Settings changes;
  float time;
  int edgeOn = -1;   // a pane turned edge-on in the pre pass's table, or none
  bool lag = false;  // the picture rides a body whose displacement varies over the frame
};

// The spring displacement the inertia field holds at (u, v): long enough on the right to
// be limited, short enough at the bottom left to be gated.
std::array<double, 2> Displacement(double u, double v) { return {0.003 + 0.025 * u, -0.012 * v}; }

// How each pane is seen at the pixels of a frame, by the model.
class Model {
 public:
  Model(const Settings& settings, const std::vector<TablePane>& panes)
      : settings_(settings), panes_(panes) {
    count_ = int(settings.at("Count") + 0.5f);
    mode_ = int(settings.at("Mode") + 0.5f);
    cols_ = std::ceil(std::sqrt(double(count_) * kAspect));
    rows_ = std::ceil(double(count_) / cols_);
  }

  int Count() const { return count_; }
  bool Drawn(int i) const { return panes_[size_t(i)].alpha > 0.001; }

  // Whether pane i shows at pixel (x, y); nothing where that sits on a decision.
  std::optional<bool> Shows(int i, int x, int y) const {
    const TablePane& p = panes_[size_t(i)];
    if (!Drawn(i)) return false;
    if (Unbroken()) return false;
    const auto [px, py] = EffectPoint((x + 0.5) / kWidth, (y + 0.5) / kHeight);
    const auto [lx, ly] = Local(p, px, py);
    if (mode_ == 1) {
      // The winner must be the same a decision's width away in every direction: no
      // bisector and no grid line in between that changes it.
      const auto owner = Owner(p.homeX + lx, p.homeY + ly);
      for (const auto& [dx, dy] : {std::pair{kDecision, 0.0}, {-kDecision, 0.0}, {0.0, kDecision}, {0.0, -kDecision}})
        if (Owner(p.homeX + lx + dx, p.homeY + ly + dy) != owner) return std::nullopt;
      return owner == i;
    }
    const auto [extX, extY] = Extent(p);
    const double lnx = lx / (2 * extX), lny = ly / (2 * extY);
    const double inside = Shape(p, lnx, lny);
    if (std::abs(inside) < kDecision) return std::nullopt;
    if (inside > 0) return true;
    if (settings_.at("Thickness") <= 0) return false;
    const double back = Shape(p, lnx - p.sideX, lny - p.sideY);
    if (std::abs(back) < kDecision) return std::nullopt;
    return back > 0;
  }

  // The strongest of the panes' shadows at (u, v) of the output.
  double Shadow(double u, double v) const {
    if (settings_.at("Floor") < 0.5f || settings_.at("Shadow") <= 0) return 0;
    const auto [px, py] = EffectPoint(u, v);
    const double fy = Lit(0.035);
    double strongest = 0;
    for (int i = 0; i < count_; ++i) {
      const TablePane& p = panes_[size_t(i)];
      if (!Drawn(i)) continue;
      const double extX = Extent(p)[0];
      const double sx = px - p.posX, sy = (py - fy) * 6.0;
      strongest = std::max(strongest, std::exp(-(sx * sx + sy * sy) / (extX * extX * Lit(1.2) + Lit(1e-4))) *
                                          std::exp(-std::max(p.posY - fy, 0.0) * 4.0) * p.alpha);
    }
    return strongest;
  }

  // Whether the cells are still whole and draw nothing (the picture cracks instead).
  bool Unbroken() const { return mode_ == 1 && Phase() < 0.25; }
  void Set(double time, bool lag) { time_ = time, lag_ = lag; }

 private:
  double Phase() const {
    const double cycles = double(float(time_) * settings_.at("Rate"));
    return cycles - std::floor(cycles);
  }

  // The effect's point, in aspect space, that the output shows at (u, v): the same point,
  // late by the lag when the picture rides the body.
  std::array<double, 2> EffectPoint(double u, double v) const {
    const double inertia = settings_.at("Inertia");
    if (lag_ && inertia > 0) {
      auto d = Sampled(u, v);
      const double length = std::hypot(d[0], d[1]);
      const double limit = length > Lit(0.02) ? Lit(0.02) / length : 1.0;
      const double gate = Smoothstep(Lit(0.0015), Lit(0.005), length);
      u -= d[0] * limit * gate * inertia;
      v -= d[1] * limit * gate * inertia;
    }
    return {u * kAspect, v};
  }

  // The displacement field as linear filtering reads it at (u, v), clamped to the edge.
  static std::array<double, 2> Sampled(double u, double v) {
    const double tx = std::clamp(std::clamp(u, 0.0, 1.0) * kField - 0.5, 0.0, kField - 1.0);
    const double ty = std::clamp(std::clamp(v, 0.0, 1.0) * (kField / 2) - 0.5, 0.0, kField / 2 - 1.0);
    // A linear field: between texel centres, filtering gives its value at the point.
    return Displacement((tx + 0.5) / kField, (ty + 0.5) / (kField / 2));
  }

  // The point in pane p's own frame: its rotation undone, squeezed by the flip.
  static std::array<double, 2> Local(const TablePane& p, double px, double py) {
    const double dx = px - p.posX, dy = py - p.posY;
    return {(p.cosA * dx + p.sinA * dy) / std::max(std::abs(p.flipCos), Lit(0.08)), -p.sinA * dx + p.cosA * dy};
  }

  std::array<double, 2> Extent(const TablePane& p) const {
    const double n = count_;
    if (mode_ == 2) return {kAspect * 0.5, 0.5 / n};
    if (mode_ == 3) return {kAspect * 0.5 / n, 0.5};
    if (mode_ == 1) return {kAspect / cols_ * Lit(0.75), 1.0 / rows_ * Lit(0.75)};
    const double side = settings_.at("Size") * p.scale;
    return {side, side};
  }

  // The pane's outline at (lnx, lny) across it, > 0 inside: a rectangle for strips, else
  // the jagged polygon of its table's corners.
  double Shape(const TablePane& p, double lnx, double lny) const {
    if (mode_ == 2 || mode_ == 3) return std::min(0.5 - std::abs(lnx), 0.5 - std::abs(lny));
    const double th = std::atan2(lny, lnx) + p.sd;
    const double sector = Lit(6.28318) / p.sides;
    const double rp = p.apothem / std::cos(th - sector * std::floor(th / sector) - Lit(3.14159) / p.sides);
    const double jag = Lit(0.85) + Lit(0.15) * std::sin(th * 3.0 + p.sd * 2.0);
    return 0.5 * rp * jag - std::hypot(lnx, lny);
  }

  // The shatter cell whose seed (its place in the unbroken picture) is nearest to (hx, hy)
  // among the 3 x 3 grid cells around it; -1 where none of them exists.
  int Owner(double hx, double hy) const {
    const double cw = kAspect / cols_, ch = 1.0 / rows_;
    const double bx = std::floor(hx / cw), by = std::floor(hy / ch);
    double best = 1e20;
    int winner = -1;
    for (int ry = -1; ry <= 1; ++ry)
      for (int rx = -1; rx <= 1; ++rx) {
        const double cx = bx + rx, cy = by + ry;
        const int j = int(cy * cols_ + cx);
        if (cx < 0 || cx >= cols_ || cy < 0 || cy >= rows_ || j >= count_) continue;
        const TablePane& s = panes_[size_t(j)];
        const double distance = std::hypot(hx - s.homeX, hy - s.homeY);
        if (distance < best) best = distance, winner = j;
      }
    return winner;
  }

  const Settings& settings_;
  const std::vector<TablePane>& panes_;
  int count_, mode_;
  double cols_, rows_;
  double time_ = 0;
  bool lag_ = false;
};

class LayerCoverage : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    passes_ = std::make_unique<PaneDropPasses>();
    ASSERT_EQ(passes_->Failure(), "");
    // The layer program, every fragment it keeps counting one.
    const fx::EffectShaders shaders = PaneDropShaders();
    std::string fragment = shaders.layerFragment;
    const std::string main = "void main() { fxLayerFragment(); }";
    ASSERT_NE(fragment.find(main), std::string::npos);
    fragment.replace(fragment.find(main), main.size(), "void main() { fxLayerFragment(); fragColor = vec4( 1.0 ); }");
    counting_ = gltest::EffectProgram(shaders.layerVertex, fragment);
    ASSERT_NE(counting_->id, 0u) << counting_->log;

    std::vector<float> picture, still, moving;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) picture.insert(picture.end(), {0.5f, 0.4f, 0.3f, 1.f});
    for (int y = 0; y < kField / 2; ++y)
      for (int x = 0; x < kField; ++x) {
        const auto d = Displacement((x + 0.5) / kField, (y + 0.5) / (kField / 2));
        still.insert(still.end(), {0, 0, 0, 1});
        moving.insert(moving.end(), {float(d[0]), float(d[1]), 0, 1});
      }
    input_ = std::make_unique<FloatTexture>(kWidth, kHeight, picture, GL_LINEAR);
    still_ = std::make_unique<FloatTexture>(kField, kField / 2, still, GL_LINEAR);
    moving_ = std::make_unique<FloatTexture>(kField, kField / 2, moving, GL_LINEAR);
  }

  FrameInputs Inputs(bool lag) const {
    FrameInputs inputs;
    inputs.input = input_->id;
    inputs.inertia = lag ? moving_->id : still_->id;
    inputs.field = {kField, kField / 2};
    return inputs;
  }

  // How many fragments the layer program keeps of panes 0 .. instances - 1 at each pixel
  // of the colour layer.
  std::vector<float> Fragments(GLuint table, const Settings& settings, float time, bool lag,
                               int instances) const {
    const FrameInputs inputs = Inputs(lag);
    SendLayerFrame(*counting_, settings, time, {kWidth, kHeight}, inputs);
    gltest::SetUniform(*counting_, "fxLayerMax", 0.f);
    gltest::SetUniform(*counting_, "fxLayerSize", float(kWidth), float(kHeight));
    const auto reach = passes_->LagReach(settings, inputs);
    std::vector<GLuint> textures(16, 0);
    textures[0] = inputs.input;
    textures[4] = table;
    textures[14] = reach ? reach->texture.id : 0;
    textures[15] = inputs.inertia;
    FloatTarget target(kWidth, kHeight);
    gltest::DrawInstances(*counting_, target, textures, PaneDropLayerShape().colourVertices, instances,
                          {true, GL_FUNC_ADD, GL_ONE, GL_ONE});
    std::vector<float> counts = target.Read();
    for (size_t k = 0; k < counts.size() / 4; ++k) counts[k] = counts[k * 4];
    counts.resize(counts.size() / 4);
    return counts;
  }

  // Each pane's mesh against the model over the whole frame.
  void Check(const Case& c) {
    SCOPED_TRACE(c.what);
    Settings settings = PaneDropDefaults();
    settings["Inertia"] = c.lag ? 2.f : 0.f;
    for (const auto& [name, value] : c.changes) settings[name] = value;
    const FrameInputs inputs = Inputs(c.lag);
    std::vector<TablePane> panes = ReadPanes(passes_->Table(settings, c.time, {kWidth, kHeight}, inputs)->Read());
    if (c.edgeOn >= 0) {
      TablePane& p = panes[size_t(c.edgeOn)];
      p.flip = 1.5707963;
      const auto derived = pane_motion::DerivedRows(p.ang, p.flip, p.sd, settings["Thickness"]);
      p.flipCos = derived[2], p.sideX = derived[3], p.sideY = derived[4];
    }
    const FloatTexture table(40, 5, WritePanes(panes));
    Model model(settings, panes);
    model.Set(c.time, c.lag);

    int shown = 0, compared = 0, considered = 0;
    std::vector<float> before(size_t(kWidth) * kHeight, 0.f);
    for (int i = 0; i < model.Count(); ++i) {
      const std::vector<float> after = Fragments(table.id, settings, c.time, c.lag, i + 1);
      int missing = 0, twice = 0, beyond = 0;
      std::string example;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const size_t k = size_t(y * kWidth + x);
          const float fragments = after[k] - before[k];
          const bool isTwice = fragments > 1.5f;
          if (isTwice && example.empty()) example = " (first at " + std::to_string(x) + "," + std::to_string(y) + ")";
          twice += isTwice;
          const auto expected = model.Shows(i, x, y);
          considered += model.Drawn(i);
          if (!expected) continue;
          compared += model.Drawn(i);
          shown += *expected;
          const bool isMissing = *expected && fragments < 0.5f, isBeyond = !*expected && fragments > 0.5f;
          if ((isMissing || isBeyond) && example.empty())
            example = " (first at " + std::to_string(x) + "," + std::to_string(y) + ")";
          missing += isMissing;
          beyond += isBeyond;
        }
      EXPECT_EQ(missing, 0) << "pane " << i << ": pixels it shows left out of the layer" << example;
      EXPECT_EQ(beyond, 0) << "pane " << i << ": pixels it does not show in the layer" << example;
      EXPECT_EQ(twice, 0) << "pane " << i << ": pixels it shows twice" << example;
      before = after;
    }
    EXPECT_GT(compared, considered * 0.98) << "too many pixels on a decision";
    if (!model.Unbroken()) {
      EXPECT_GT(shown, kWidth * kHeight / 20) << "the panes show too little to tell";
    }

    // The strongest shadow at the centre of each texel of the half-size maxima layer, which
    // holds half floats (11 bits: 1e-3 of the value).
    const auto layers = passes_->Layers(table.id, settings, c.time, {kWidth, kHeight}, inputs);
    const std::vector<float> maxima = layers->maxima.Read();
    const int width = layers->maxima.texture.width, height = layers->maxima.texture.height;
    int shadowed = 0, wrong = 0;
    std::string example;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const double strongest = model.Shadow((x + 0.5) / width, (y + 0.5) / height);
        const double drawn = maxima[size_t(y * width + x) * 4];
        const bool strong = strongest > kShadowFloor * 1.01;
        shadowed += strong;
        const bool right = strong ? std::abs(drawn - strongest) <= 1e-3 * strongest + 1e-5
                                  : drawn <= strongest * (1 + 1e-3) + 1e-5;
        if (!right && example.empty())
          example = " (first at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(drawn) +
                    " for " + std::to_string(strongest) + ")";
        wrong += !right;
      }
    EXPECT_EQ(wrong, 0) << "texels whose strongest shadow the maxima layer does not hold" << example;
    if (settings["Floor"] > 0.5f && settings["Shadow"] > 0) {
      EXPECT_GT(shadowed, 0) << "no shadow to tell";
    }
  }

  std::unique_ptr<PaneDropPasses> passes_;
  std::unique_ptr<gltest::Program> counting_;
  std::unique_ptr<FloatTexture> input_, still_, moving_;
};

TEST_F(LayerCoverage, FallingPanesShowTheirOutlineAndSideFace) {
  const Settings spinning = {{"Spin", 3}, {"Tilt_3D", 1}};
  for (const float thickness : {0.f, 1.f})
    for (const float count : {4.f, 40.f})
      for (const float time : {1.3f, 2.9f}) {
        Settings changes = spinning;
        changes["Thickness"] = thickness;
        changes["Count"] = count;
        changes["Content"] = count > 20 ? 1.f : 0.f;
        std::ostringstream what;
        what << "Count " << count << ", Thickness " << thickness << ", time " << time;
        Check({what.str(), changes, time, 0});
      }
}

TEST_F(LayerCoverage, StripsShowTheirRectangleAndSideFace) {
  for (const float mode : {2.f, 3.f})
    for (const float thickness : {0.f, 1.f})
      for (const float count : {4.f, 40.f}) {
        const Settings changes = {{"Mode", mode}, {"Thickness", thickness}, {"Count", count},
                                  {"Spin", 3},    {"Tilt_3D", 1}};
        std::ostringstream what;
        what << (mode == 2 ? "Slices H" : "Slices V") << ", Count " << count << ", Thickness " << thickness;
        Check({what.str() + ", at home", changes, 0.0f, 1});
        Check({what.str() + ", falling", changes, 2.1f, 1});
      }
}

TEST_F(LayerCoverage, ShatterCellsShowExactlyWhatTheSeedSearchGivesThem) {
  // Just after the break the cells are at home and together show the picture once; then
  // they fly, spin and flip. Before the break the cells draw nothing.
  for (const float count : {4.f, 7.f, 23.f, 40.f})
    for (const float time : {0.8f, 1.6f, 2.5f}) {
      const Settings changes = {{"Mode", 1}, {"Count", count}, {"Spin", 3}, {"Tilt_3D", 1}, {"Thickness", 1}};
      std::ostringstream what;
      what << "Count " << count << ", time " << time;
      Check({what.str(), changes, time, time > 1 ? 2 : -1});
    }
  Check({"before the break", {{"Mode", 1}, {"Count", 12}}, 0.3f});
}

TEST_F(LayerCoverage, PanesFollowThePictureRidingTheBody) {
  // The lag moves what every pane shows by up to 0.04 of the picture, more on the right.
  Check({"falling mirrors", {{"Count", 12}, {"Thickness", 1}}, 1.9f, -1, true});
  Check({"shatter", {{"Mode", 1}, {"Count", 23}}, 1.1f, -1, true});
  Check({"vertical strips", {{"Mode", 3}, {"Count", 7}, {"Thickness", 1}}, 1.6f, -1, true});
}

}  // namespace
