// What the main pass leaves out never shows: drawn with the tile pass's sets of panes,
// PaneDrop's main program gives the picture it gives without them. Run on pane tables
// from the real pre pass, with a subject in the mask and one displaced spot in the physics
// and inertia fields.
#include "EffectParameters.h"
#include "GLTestSupport.h"
#include "PaneDropShaders.h"
#include "SizeRules.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <memory>
#include <string>

namespace {

using gltest::FloatTarget;
using gltest::FloatTexture;
using gltest::Program;
using gltest::SetSampler;
using gltest::SetUniform;

constexpr int kWidth = 192, kHeight = 96, kTileSide = 16;
constexpr int kFieldWidth = 192, kFieldHeight = 96;
// A frame where a 16-pixel tile is small beside a pane.
constexpr fx::Size kLargeFrame{768, 384};
// Half a step of an 8-bit output. A floor shadow left out of a tile is weaker than 1e-3
// there and darkens by less than 5e-4.
constexpr double kTolerance = 0.5 / 255;
// The spring displacement, and the inertia low-pass of it: a spot of 0.25 around the middle
// of the picture with a hard edge.
std::array<float, 2> Displacement(double u, double v) {
  const double d = std::hypot((u - 0.5) * 2, v - 0.45) < 0.25 ? 0.05 : 0.0;
  return {float(d), float(-0.6 * d)};
}

double LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
  double largest = 0;
  for (size_t k = 0; k < a.size(); ++k) largest = std::max(largest, double(std::abs(a[k] - b[k])));
  return largest;
}

// How many panes a tile's set holds: panes 0..19 and 20..39 come as two exact integers.
size_t PanesIn(unsigned low, unsigned high) {
  return std::bitset<20>(low).count() + std::bitset<20>(high).count();
}

// PaneDrop's defaults with some changes, at a time.
struct Scene {
  const char* what;
  Settings changes;
  float time;
};

Settings SceneSettings(const Scene& scene) {
  Settings settings = PaneDropDefaults();
  for (const auto& [name, value] : scene.changes) settings[name] = value;
  return settings;
}

class LeftOutWork : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    const fx::EffectShaders shaders = PaneDropShaders();
    main_ = gltest::EffectProgram(shaders.main);
    ASSERT_NE(main_->id, 0u) << main_->log;
    pre_ = gltest::EffectProgram(shaders.pre);
    ASSERT_NE(pre_->id, 0u) << pre_->log;
    tiles_ = gltest::EffectProgram(shaders.tiles);
    ASSERT_NE(tiles_->id, 0u) << tiles_->log;

    std::vector<float> picture, mask, physics, inertia;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // Checks of 6 pixels, where a displacement of a pixel shows.
        const float u = (x + 0.5f) / kWidth, v = (y + 0.5f) / kHeight;
        const float a = 0.55f + 0.45f * std::cos(9 * u * v);
        const float check = (x / 6 + y / 6) % 2 ? 1.f : 0.2f;
        picture.insert(picture.end(), {u * a * check, v * a, 0.3f * a * check, a});
      }
    for (int y = 0; y < kFieldHeight; ++y)
      for (int x = 0; x < kFieldWidth; ++x) {
        const double u = (x + 0.5) / kFieldWidth, v = (y + 0.5) / kFieldHeight;
        const float in = std::hypot(u * 2 - 0.5, v - 0.5) < 0.3 ? 1.f : 0.f;
        mask.insert(mask.end(), {in, in, in, 0.5f});
        const auto d = Displacement(u, v);
        physics.insert(physics.end(), {0, 0, d[0], d[1]});
        inertia.insert(inertia.end(), {d[0], d[1], 0, 1});
      }
    input_ = std::make_unique<FloatTexture>(kWidth, kHeight, picture, GL_LINEAR);
    mask_ = std::make_unique<FloatTexture>(kFieldWidth, kFieldHeight, mask, GL_LINEAR);
    physics_ = std::make_unique<FloatTexture>(kFieldWidth, kFieldHeight, physics, GL_LINEAR);
    inertia_ = std::make_unique<FloatTexture>(kFieldWidth, kFieldHeight, inertia, GL_LINEAR);
  }

  void Send(const Program& program, const Settings& settings, float time, fx::Size frame) const {
    SendPaneDropFrame(program, settings, time, {frame.width, frame.height}, {kFieldWidth, kFieldHeight});
  }

  // The main pass at `settings` and `time` on a frame of `frame` pixels, with or without the
  // tiles; the tiles drawn are left in `tiles_drawn`.
  std::vector<float> Draw(const Settings& settings, float time, bool tiles,
                          std::vector<float>* tilesDrawn = nullptr,
                          fx::Size frame = {kWidth, kHeight}) const {
    FloatTarget table(40, 5);
    Send(*pre_, settings, time, frame);
    gltest::DrawQuad(*pre_, table, {input_->id, mask_->id, 0, 0, 0, physics_->id});
    FloatTarget tileTarget(frame.width / kTileSide, frame.height / kTileSide);
    Send(*tiles_, settings, time, frame);
    gltest::DrawQuad(*tiles_, tileTarget, {input_->id, mask_->id, 0, 0, table.texture.id, physics_->id});
    if (tilesDrawn) *tilesDrawn = tileTarget.Read();

    Send(*main_, settings, time, frame);
    SetUniform(*main_, "fxTilesReady", tiles ? 1.f : 0.f);
    FloatTarget target(frame.width, frame.height);
    std::vector<GLuint> textures(16, 0);
    textures[0] = input_->id;
    textures[1] = mask_->id;
    textures[4] = table.texture.id;
    textures[5] = physics_->id;
    textures[7] = tileTarget.texture.id;
    textures[15] = inertia_->id;
    gltest::DrawQuad(*main_, target, textures);
    return target.Read();
  }

  std::unique_ptr<Program> main_, pre_, tiles_;
  std::unique_ptr<FloatTexture> input_, mask_, physics_, inertia_;
};

TEST_F(LeftOutWork, TilesLeaveOutOnlyPanesThatCannotShow) {
  const Scene cases[] = {
      {"falling mirrors", {}, 1.3f},
      {"falling mirrors, 40 pieces of the picture, thick", {{"Count", 40}, {"Content", 1}, {"Thickness", 1}}, 2.6f},
      {"shatter while it cracks", {{"Mode", 1}}, 0.3f},
      {"shatter just after the break, Count 7", {{"Mode", 1}, {"Count", 7}}, 0.75f},
      {"shatter flying", {{"Mode", 1}, {"Count", 40}}, 1.9f},
      {"horizontal strips falling", {{"Mode", 2}}, 1.3f},
      {"vertical strips, Count 7, thick", {{"Mode", 3}, {"Count", 7}, {"Thickness", 1}}, 1.6f},
      {"strips with no floor", {{"Mode", 2}, {"Floor", 0}}, 2.2f},
      {"riding a strong spring", {{"Inertia", 2}}, 1.3f},
  };
  int tilesLeavingOut = 0;
  for (const Scene& c : cases) {
    SCOPED_TRACE(c.what);
    const Settings settings = SceneSettings(c);
    for (const fx::Size frame : {fx::Size{kWidth, kHeight}, kLargeFrame}) {
      SCOPED_TRACE(frame.width);
      std::vector<float> tiles;
      const std::vector<float> tiled = Draw(settings, c.time, true, &tiles, frame);
      EXPECT_LE(LargestDifference(tiled, Draw(settings, c.time, false, nullptr, frame)), kTolerance);

      const int count = int(settings.at("Count"));
      for (size_t t = 0; t < tiles.size(); t += 4) {
        const size_t sets = PanesIn(unsigned(tiles[t]) | unsigned(tiles[t + 2]),
                                    unsigned(tiles[t + 1]) | unsigned(tiles[t + 3]));
        tilesLeavingOut += int(sets) < count;
      }
    }
  }
  // The comparisons saw panes left out.
  EXPECT_GT(tilesLeavingOut, 0);
}

// Resting strips cast shadows over one another; a pixel takes the strongest. On a frame
// where a tile is small beside a shadow, the tiles keep only the few strips whose shadow
// can be the strongest in them, and the picture stays the same.
TEST_F(LeftOutWork, TilesKeepOnlyTheShadowsThatCanBeTheStrongest) {
  Settings settings = PaneDropDefaults();
  settings["Mode"] = 2;
  settings["Count"] = 40;
  settings["Shadow"] = 1;
  const fx::Size frame = kLargeFrame;
  const float time = 2.4f;  // most strips rest on the floor
  std::vector<float> tiles;
  const std::vector<float> tiled = Draw(settings, time, true, &tiles, frame);
  EXPECT_LE(LargestDifference(tiled, Draw(settings, time, false, nullptr, frame)), kTolerance);

  // In the band above the floor every strip's shadow reaches; few are kept per tile.
  const int tilesAcross = frame.width / kTileSide;
  size_t mostShadows = 0;
  for (int row = 1; row <= 4; ++row)
    for (int column = 0; column < tilesAcross; ++column) {
      const float* tile = &tiles[4 * size_t(row * tilesAcross + column)];
      mostShadows = std::max(mostShadows, PanesIn(unsigned(tile[2]), unsigned(tile[3])));
    }
  EXPECT_GT(mostShadows, 0u);
  EXPECT_LE(mostShadows, 8u);
}

// A shatter cell shows only where its seed wins the nearest-seed search around the point
// carried home. The tiles keep a cell only where that can happen somewhere in them: near
// home, mostly one cell per tile. Spinning, flipping cells stretch a tile over two cells of
// the grid, where fewer seeds are searched from all of it.
TEST_F(LeftOutWork, TilesKeepOnlyTheCellsThatCanWinTheSeedSearch) {
  const Scene cases[] = {
      {"just after the break", {{"Mode", 1}, {"Count", 20}}, 0.8f},
      {"spinning and flipping", {{"Mode", 1}, {"Count", 12}, {"Spin", 3}, {"Tilt_3D", 1}}, 1.4f},
      {"a part-filled top row", {{"Mode", 1}, {"Count", 23}}, 1.1f},
  };
  const fx::Size frame = kLargeFrame;
  for (const Scene& c : cases) {
    SCOPED_TRACE(c.what);
    const Settings settings = SceneSettings(c);
    std::vector<float> tiles;
    const std::vector<float> tiled = Draw(settings, c.time, true, &tiles, frame);
    EXPECT_LE(LargestDifference(tiled, Draw(settings, c.time, false, nullptr, frame)), kTolerance);

    size_t cells = 0;
    for (size_t t = 0; t < tiles.size(); t += 4)
      cells += PanesIn(unsigned(tiles[t]), unsigned(tiles[t + 1]));
    // A tile reaching into the cells around it by the seeds' spread alone keeps 3 to 4.
    EXPECT_LE(double(cells) / double(tiles.size() / 4), 2.0);
  }
}

}  // namespace
