// The material table as the effect's documentation lays it out (one row per field, one
// column per preset), the choice of a preset from the "Material" option, and when debris
// runs at all.
#include "Materials.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using debris::kPresets;
using debris::MaterialPreset;

// One row of the documented table. The pointer to member lets a single loop read a different float
// field for each row, so covering another float field takes only one more row.
struct FieldRow {
  const char* name;
  float MaterialPreset::*field;
  // Indexed by preset without a bounds check, so each row needs at least kPresetCount entries, in
  // the order of kPresets. A new preset means one more value in every row.
  std::vector<float> values;  // Fragment .. Digital
};

TEST(DebrisMaterials, TableHoldsEveryFieldOfEveryPreset) {
  // Typed from the documented table row by row, independently of the code's table,
  // which is laid out preset by preset.
  const std::vector<FieldRow> rows = {
      {"mG", &MaterialPreset::mG, {0.03f, 4.9f, 4.9f, 4.9f, 4.9f, -0.9f, 0.f, 2.2f, 4.9f, 3.f}},
      {"mTau", &MaterialPreset::mTau, {0.3f, 2.5f, 0.09f, 1.5f, 0.9f, 0.45f, 0.35f, 0.7f, 0.22f, 0.6f}},
      {"mInherit", &MaterialPreset::mInherit, {2.f, 1.2f, 1.4f, 1.3f, 0.9f, 0.8f, 0.7f, 1.6f, 1.1f, 1.f}},
      {"mPop", &MaterialPreset::mPop, {0.13f, 0.35f, 0.2f, 0.45f, 0.15f, 0.1f, 0.08f, 0.3f, 0.15f, 0.12f}},
      {"mSpin", &MaterialPreset::mSpin, {3.5f, 6.f, 1.5f, 0.f, 0.f, 0.8f, 0.f, 0.f, 0.f, 0.f}},
      {"mFlutA", &MaterialPreset::mFlutA, {0.f, 0.f, 0.28f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f}},
      {"mFlutW", &MaterialPreset::mFlutW, {0.f, 0.f, 5.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f}},
      {"mStretch", &MaterialPreset::mStretch, {0.f, 0.f, 0.f, 0.12f, 0.25f, 0.f, 0.f, 0.35f, 0.05f, 0.f}},
      {"mExpand", &MaterialPreset::mExpand, {0.f, 0.f, 0.f, 0.f, 0.f, 2.2f, 0.f, 0.f, 0.f, 0.f}},
      {"mTwinkle", &MaterialPreset::mTwinkle, {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.3f, 0.f, 0.f}},
      {"mAdditive", &MaterialPreset::mAdditive, {0.f, 0.f, 0.f, 0.f, 0.f, 0.5f, 1.f, 1.f, 0.f, 0.f}},
      {"mLife", &MaterialPreset::mLife, {1.8f, 2.2f, 3.f, 1.4f, 1.6f, 2.f, 1.f, 0.9f, 1.6f, 1.2f}},
      {"mSizeMin", &MaterialPreset::mSizeMin, {0.012f, 0.012f, 0.016f, 0.004f, 0.008f, 0.02f, 0.006f, 0.004f, 0.003f, 0.008f}},
      {"mSizeMax", &MaterialPreset::mSizeMax, {0.034f, 0.03f, 0.032f, 0.012f, 0.022f, 0.045f, 0.016f, 0.01f, 0.007f, 0.02f}},
      {"mSpawn", &MaterialPreset::mSpawn, {1.f, 1.f, 1.f, 2.2f, 1.f, 1.2f, 1.6f, 2.f, 3.f, 1.2f}},
      {"mDrip", &MaterialPreset::mDrip, {0.f, 0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f, 0.f}},
      {"mQuant", &MaterialPreset::mQuant, {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f}},
      {"mTurb", &MaterialPreset::mTurb, {0.f, 0.f, 0.f, 0.f, 0.f, 0.25f, 0.05f, 0.f, 0.02f, 0.f}},
      {"mSizeBy", &MaterialPreset::mSizeBy, {0.3f, 1.f, 0.5f, -1.f, -0.5f, 1.f, 0.f, -0.3f, 0.f, 0.5f}},
      {"mRest", &MaterialPreset::mRest, {0.25f, 0.45f, 0.1f, 0.05f, 0.f, 0.f, 0.f, 0.5f, 0.2f, 0.3f}},
      {"mFric", &MaterialPreset::mFric, {0.4f, 0.3f, 0.6f, 0.25f, 0.9f, 0.05f, 0.f, 0.2f, 0.5f, 0.3f}},
      {"mCollide", &MaterialPreset::mCollide, {1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 0.f, 1.f, 1.f, 1.f}},
  };
  // The comparison is exact, with no tolerance, because both tables are expected to hold the same
  // float literals. For the mG row, preset 5 must hold exactly -0.9f. The message names the field
  // and the column, since the line number is the same for all of them.
  for (const FieldRow& row : rows)
    for (int preset = 0; preset < debris::kPresetCount; ++preset)
      EXPECT_EQ(kPresets[preset].*row.field, row.values[preset]) << row.name << " of preset " << preset;
  // Presets 3 and 4 share shape 3, so from preset 4 on the shape number is one less than the
  // preset index: preset 9 has shape 8.
  const int shapes[] = {0, 1, 2, 3, 3, 4, 5, 6, 7, 8};
  for (int preset = 0; preset < debris::kPresetCount; ++preset)
    EXPECT_EQ(kPresets[preset].mShape, shapes[preset]) << "mShape of preset " << preset;
}

// Options 0 and 1 are not presets, so a listed material's index is the rounded option value minus
// 2: 11 gives 9.
TEST(DebrisMaterials, OptionValueSelectsPreset) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float material;
    // Counts only when the material rounds to 1. The case with 7 shows that the argument itself
    // comes back, not a fixed preset.
    int autoPreset;
    int expected;  // -1: no debris
  };
  // 2.5 tells the rounding modes apart: away from zero it becomes 3 and gives preset 1, while
  // rounding to even would become 2 and give preset 0. 14 would give 12, past the last index, and
  // is held at 9. Negative values and NaN select nothing.
  const Case cases[] = {
      {0.f, 1, -1},   {0.4f, 1, -1},                // "None", and what rounds to it
      {1.f, 1, 1},    {1.4f, 7, 7},  {0.6f, 1, 1},  // "Auto": the effect's own preset
      {2.f, 1, 0},    {3.f, 1, 1},   {11.f, 1, 9},  // "Fragment", "Solid", "Digital"
      {2.5f, 1, 1},                                 // halves round away from zero
      {14.f, 1, 9},                                 // beyond the list: the last preset
      {-3.f, 1, -1},  {nan, 1, -1},
  };
  for (const Case& c : cases) {
    // An empty optional turns into -1, which cannot be confused with a preset because indices
    // start at 0.
    const std::optional<int> preset = debris::SelectPreset(c.material, c.autoPreset);
    EXPECT_EQ(preset.value_or(-1), c.expected) << "Material " << c.material;
  }
}

// Both conditions must hold, and the amount's bound is exclusive: 0.001 itself is off, 0.0011 is
// on. A NaN amount counts as off. "Auto" (1) counts as a material here, without its preset being
// known.
TEST(DebrisMaterials, DebrisRunsWithAMaterialAndAnAmountAboveOneThousandth) {
  struct Case {
    float material, amount;
    bool wanted;
  };
  const Case cases[] = {{1.f, 0.35f, true}, {0.f, 0.35f, false}, {3.f, 0.001f, false},
                        {3.f, 0.0011f, true}, {3.f, std::nanf(""), false}};
  for (const Case& c : cases) {
    // Fresh controls for each case keep the other fields at their defaults, so only material and
    // amount differ between cases.
    debris::Controls controls;
    controls.material = c.material;
    controls.amount = c.amount;
    EXPECT_EQ(debris::Wanted(controls), c.wanted) << c.material << " " << c.amount;
  }
}

}  // namespace
