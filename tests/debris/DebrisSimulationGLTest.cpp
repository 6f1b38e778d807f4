// The piece simulation read back from its state textures after frames over analysis
// fields made by the test: where and how often pieces are born, and how a living piece
// moves, compared with the documented update written out in DebrisReference.h.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "DebrisFixture.h"
#include "DebrisReference.h"

namespace debristest {
namespace {

constexpr int kFragment = 0, kSolid = 1, kLeaf = 2, kWater = 3, kGasFire = 5, kLight = 6,
              kSandDust = 8;

// A subject filling the left half, its edge at x = 0.5 with a soft large blur.
std::array<float, 4> LeftHalf(float x, float) {
  const float blur = std::clamp(0.5f - (x - 0.5f) / 0.1f, 0.f, 1.f);
  return {x < 0.5f ? 1.f : 0.f, blur, blur, 0.5f};
}
// A subject filling the top half: its edge at y = 0.5 faces down.
std::array<float, 4> TopHalf(float, float y) {
  const float blur = std::clamp(0.5f + (y - 0.5f) / 0.1f, 0.f, 1.f);
  return {y > 0.5f ? 1.f : 0.f, blur, blur, 0.5f};
}
std::array<float, 4> Moving(float, float) { return {0.5f, 0.f, 0.f, 0.f}; }  // body velocity

void ExpectNear(const std::array<float, 4>& actual, const std::array<float, 4>& expected,
                float tolerance, const std::string& what) {
  for (int c = 0; c < 4; ++c)
    EXPECT_NEAR(actual[c], expected[c], tolerance) << what << " channel " << c;
}

TEST_F(DebrisTest, EveryPieceIsDeadAfterCreation) {
  Prepare(64, 36, kSolid);
  for (const Piece& piece : ReadPieces())
    for (const auto& stage : {piece.s0, piece.s1, piece.s2, piece.s3})
      EXPECT_EQ(stage, (std::array<float, 4>{})) << "a fresh slot is all zero";
}

TEST_F(DebrisTest, DeadSlotsTryToSpawnAtTheirChanceWhereverTheEdgeMoves) {
  // Every point is a moving edge: every attempt finds a spawn point, so the pieces born
  // in the first frame are the slots whose spawn test passed, 96 times the chance.
  SetMask([](float, float) { return std::array<float, 4>{1.f, 0.5f, 0.5f, 0.5f}; });
  SetPhysics(Moving);
  struct Case {
    int preset;
    float amount;
    double chance;  // amount * 0.6 * mSpawn, at most 0.95
  };
  for (const Case& c : {Case{kSolid, 0.35f, 0.21}, Case{kSolid, 0.7f, 0.42},
                        Case{kSandDust, 1.f, 0.95}}) {
    SCOPED_TRACE("preset " + std::to_string(c.preset) + " amount " + std::to_string(c.amount));
    system_.Release();
    inputs_.controls.amount = c.amount;
    Prepare(64, 36, c.preset);
    Run();
    // Binomial(96, chance): within four standard deviations.
    const double mean = 96 * c.chance, spread = 4 * std::sqrt(96 * c.chance * (1 - c.chance));
    EXPECT_NEAR(LivingCount(), mean, spread);
    for (const Piece& piece : ReadPieces())
      if (piece.s1[0] > 0.f) {
        EXPECT_EQ(piece.s1[0], 1.f);
        EXPECT_EQ(piece.s2[2], 1.f) << "spawned flag on the frame of birth";
      }
  }
}

TEST_F(DebrisTest, PiecesAreBornOnlyOnTheMovingEdgeAndFlyOutwards) {
  SetMask(LeftHalf);
  SetPhysics(Moving);
  Prepare(64, 36, kSolid);
  for (int frame = 0; frame < 3; ++frame) {
    Run();
    for (const Piece& piece : ReadPieces()) {
      if (piece.s2[2] != 1.f) continue;  // born this frame
      // Edge strength of at least 0.35: within 0.065 of the edge (plus a field texel).
      EXPECT_NEAR(piece.s0[0], 0.5f, 0.065f + 1.f / kFieldWidth);
      EXPECT_GT(piece.s0[2], 0.f) << "inherits the body's motion and pops outwards";
      EXPECT_GE(piece.s2[0], 0.4f * debris::kPresets[kSolid].mSizeMin);
      EXPECT_LE(piece.s2[0], 2.f * debris::kPresets[kSolid].mSizeMax);
      EXPECT_GE(piece.s1[1], 4.9f * 0.8f - 1e-5f);
      EXPECT_LE(piece.s1[1], 4.9f * 1.2f + 1e-5f);
    }
  }
  EXPECT_GT(LivingCount(), 0);
}

TEST_F(DebrisTest, NoPieceIsBornWithoutAMovingEdge) {
  struct Case {
    const char* what;
    FieldFunction mask;
    FieldFunction physics;
    int preset;
  };
  const FieldFunction still = [](float, float) { return std::array<float, 4>{}; };
  const Case cases[] = {
      {"still subject, a material that does not drip", LeftHalf, still, kSolid},
      {"still subject, a dripping material but no underside", LeftHalf, still, kWater},
      {"full frame: the large blur is 1 everywhere",
       [](float, float) { return std::array<float, 4>{1.f, 1.f, 1.f, 0.5f}; }, Moving, kSolid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    system_.Release();
    SetMask(c.mask);
    SetPhysics(c.physics);
    inputs_.controls.amount = 1.f;
    Prepare(64, 36, c.preset);
    for (int frame = 0; frame < 10; ++frame) Run();
    EXPECT_EQ(LivingCount(), 0);
  }
}

TEST_F(DebrisTest, StillUndersidesDripForDrippingMaterialsOnly) {
  SetMask(TopHalf);
  inputs_.controls.amount = 1.f;
  for (int preset : {kWater, kSolid}) {
    SCOPED_TRACE(preset);
    system_.Release();
    Prepare(64, 36, preset);
    int born = 0;
    for (int frame = 0; frame < 10; ++frame) {
      Run();
      for (const Piece& piece : ReadPieces()) {
        if (piece.s2[2] != 1.f) continue;
        ++born;
        EXPECT_NEAR(piece.s0[1], 0.5f, 0.065f + 1.f / kFieldHeight) << "on the underside";
        EXPECT_EQ(piece.s0[2], 0.f);
        EXPECT_EQ(piece.s0[3], -0.05f) << "a drip starts falling slowly";
        EXPECT_EQ(piece.s3[1], 0.f) << "and gets no kick in depth";
      }
    }
    if (preset == kWater) EXPECT_GT(born, 0);
    else EXPECT_EQ(born, 0);
  }
}

TEST_F(DebrisTest, SpawnedGravityFollowsThePreset) {
  SetMask([](float, float) { return std::array<float, 4>{1.f, 0.5f, 0.5f, 0.5f}; });
  SetPhysics(Moving);
  inputs_.controls.amount = 1.f;
  struct Case {
    int preset;
    float low, high;
  };
  // Below 0.5 and not negative: a weak random gravity; otherwise mG * (0.8 .. 1.2).
  for (const Case& c : {Case{kFragment, 0.02f, 0.14f}, Case{kLight, 0.02f, 0.14f},
                        Case{kSolid, 3.92f, 5.88f}, Case{kGasFire, -1.08f, -0.72f}}) {
    SCOPED_TRACE(c.preset);
    system_.Release();
    Prepare(64, 36, c.preset);
    Run();
    ASSERT_GT(LivingCount(), 0);
    for (const Piece& piece : ReadPieces())
      if (piece.s1[0] > 0.f) {
        EXPECT_GE(piece.s1[1], c.low - 1e-5f);
        EXPECT_LE(piece.s1[1], c.high + 1e-5f);
      }
  }
}

// A living piece with every stage filled, away from the subject.
Piece Flying(float x, float y, float vx, float vy, float gravity) {
  Piece p;
  p.s0 = {x, y, vx, vy};
  p.s1 = {0.8f, gravity, 0.3f, 2.f};
  p.s2 = {0.02f, 12.f, 0.f, 1.2f};
  p.s3 = {0.1f, 0.5f, 0.4f, 1.5f};
  return p;
}

TEST_F(DebrisTest, LivingPieceFollowsTheDocumentedUpdate) {
  struct Case {
    const char* what;
    int preset;
    Piece piece;
    float collide, ground;
  };
  const Case cases[] = {
      {"free flight with drag towards terminal velocity", kSolid, Flying(0.4f, 0.6f, 0.3f, 0.5f, 4.9f), 1.f, 1.f},
      {"floor bounce", kSolid, Flying(0.4f, 0.045f, 0.2f, -1.5f, 4.9f), 1.f, 1.f},
      {"a slow landing settles", kSolid, Flying(0.4f, 0.04f, 0.2f, -0.1f, 4.9f), 1.f, 1.f},
      {"no floor with Ground at 0.5", kSolid, Flying(0.4f, 0.03f, 0.f, -1.5f, 4.9f), 1.f, 0.5f},
      {"no floor with Collide at 0", kSolid, Flying(0.4f, 0.03f, 0.f, -1.5f, 4.9f), 0.f, 1.f},
      {"no floor for Light, whatever Collide says", kLight, Flying(0.4f, 0.03f, 0.f, -1.5f, 4.9f), 1.f, 1.f},
      {"side wall on the right", kSolid, Flying(0.999f, 0.6f, 0.9f, 0.f, 4.9f), 1.f, 1.f},
      {"side wall on the left", kLeaf, Flying(0.001f, 0.6f, -0.9f, 0.f, 4.9f), 1.f, 1.f},
      {"no wall with Collide at 0", kSolid, Flying(0.999f, 0.6f, 0.9f, 0.f, 4.9f), 0.f, 1.f},
      {"rising gas with turbulence", kGasFire, Flying(0.5f, 0.5f, 0.f, 0.f, -0.9f), 1.f, 1.f},
      {"leaving the frame dies", kSolid, Flying(0.5f, -0.19f, 0.f, -2.f, 4.9f), 1.f, 0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    system_.Release();
    inputs_.controls.collide = c.collide;
    inputs_.controls.ground = c.ground;
    inputs_.controls.amount = 0.35f;
    Prepare(64, 36, c.preset);
    WritePiece(7, c.piece);
    Run();
    World world;
    world.preset = &debris::kPresets[c.preset];
    world.collide = c.collide;
    world.floor = c.ground;
    world.index = 7;
    // The frame counter lives on across releases, like the pieces' clock.
    world.seed = float(system_.FrameCount() % 9973u) * 0.61803f + 1.f;
    const Piece expected = ReferenceUpdate(c.piece, world);
    const Piece actual = ReadPiece(7);
    // Single precision against double over one step: 1e-4 absolute covers the rounding
    // of exp and of the hash; a wrong term shows up far above it.
    ExpectNear(actual.s0, expected.s0, 1e-4f, "position, velocity");
    ExpectNear(actual.s1, expected.s1, 1e-4f, "life, gravity, angle, spin");
    ExpectNear(actual.s2, expected.s2, 1e-4f, "size, phase, spawned, life scale");
    ExpectNear(actual.s3, expected.s3, 1e-4f, "depth, depth velocity, tilt, tilt speed");
  }
}

TEST_F(DebrisTest, BodyBouncesPiecesAtItsDepthAndLetsThoseFlyingAtTheCameraThrough) {
  // A piece inside the left-half subject, moving left into it, old enough to collide.
  SetMask(LeftHalf);
  Piece piece = Flying(0.47f, 0.6f, -0.6f, 0.f, 0.f);
  piece.s1[0] = 0.5f;  // age 1.1 s
  struct Case {
    float z;
    bool bounces;
  };
  for (const Case& c : {Case{0.f, true}, Case{-0.3f, false}}) {
    SCOPED_TRACE(c.z);
    system_.Release();
    Prepare(64, 36, kSolid);
    piece.s3 = {c.z, 0.f, 0.f, 0.f};
    WritePiece(3, piece);
    Run();
    const Piece after = ReadPiece(3);
    if (c.bounces) {
      // Outward normal (1, 0): vn = -0.6 * aspect; restitution 0.45 reflects it, and the
      // piece is pushed out by at least 0.004 / aspect.
      EXPECT_NEAR(after.s0[2], 0.6f * 0.45f, 0.02f);
      EXPECT_GT(after.s0[0], 0.47f - 0.6f * (1.f / 60.f) + 0.004f / (16.f / 9.f) - 1e-4f);
    } else {
      EXPECT_LT(after.s0[2], -0.5f) << "no collision towards the camera";
    }
  }
}

TEST_F(DebrisTest, NonNumbersNeverEnterTheState) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  SetMask([](float, float) { return std::array<float, 4>{1.f, 0.5f, 0.5f, 0.5f}; });
  struct Case {
    const char* what;
    FieldFunction physics;
    float interval, inertia, collide;
  };
  const Case cases[] = {
      {"not-a-number body velocity", [nan](float, float) { return std::array<float, 4>{nan, nan, 0.f, 0.f}; }, 1.f / 60.f, 1.f, 1.f},
      {"infinite body velocity", [inf](float, float) { return std::array<float, 4>{inf, 0.f, 0.f, 0.f}; }, 1.f / 60.f, 1.f, 1.f},
      {"not-a-number interval and parameters", Moving, nan, nan, nan},
      {"infinite parameters", Moving, 1.f / 60.f, inf, inf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    system_.Release();
    SetPhysics(c.physics);
    inputs_.frameInterval = c.interval;
    inputs_.controls.inertia = c.inertia;
    inputs_.controls.collide = c.collide;
    inputs_.controls.amount = 1.f;
    Prepare(64, 36, kSolid);
    WritePiece(5, Flying(0.5f, 0.5f, 0.1f, 0.1f, 4.9f));
    for (int frame = 0; frame < 3; ++frame) Run();
    for (const Piece& piece : ReadPieces())
      for (const auto& stage : {piece.s0, piece.s1, piece.s2, piece.s3})
        for (float v : stage) ASSERT_TRUE(std::isfinite(v));
    EXPECT_TRUE(std::isfinite(system_.ParticleTime()));
  }
}

TEST_F(DebrisTest, ClockAdvancesByTheIntervalAndWraps) {
  Prepare(64, 36, kSolid);
  inputs_.frameInterval = 1.f / 15.f;
  for (int frame = 0; frame < 3; ++frame) Run();
  EXPECT_NEAR(system_.ParticleTime(), 0.2f, 1e-6f);
  EXPECT_EQ(system_.FrameCount(), 3u);
}

}  // namespace
}  // namespace debristest
