/*
 * Turns the material option into a row of the preset table and sends that row to the debris
 * programs as uniforms. Wanted and SelectPreset share one reading of the option, so they agree on
 * what counts as no material. The two senders split the row between simulation and look, and their
 * callers bind the program first.
 */
#include "Materials.h"

#include <algorithm>
#include <cmath>

namespace debris {

// clang-format off
const std::array<MaterialPreset, kPresetCount> kPresets = {{
  //  mG    mTau  mInh  mPop  mSpin mFlA  mFlW mStr  mExp mTwk mAdd mLife mSzMin mSzMax mSpwn mDrip mQnt mTurb sh mSzBy mRest mFric mCol
  {  0.03f, 0.3f, 2.0f, 0.13f, 3.5f, 0.f,  0.f, 0.f,  0.f, 0.f, 0.f, 1.8f, 0.012f, 0.034f, 1.f, 0.f, 0.f, 0.f,  0,  0.3f, 0.25f, 0.4f,  1.f},  // Fragment
  {  4.9f,  2.5f, 1.2f, 0.35f, 6.0f, 0.f,  0.f, 0.f,  0.f, 0.f, 0.f, 2.2f, 0.012f, 0.03f,  1.f, 0.f, 0.f, 0.f,  1,  1.f,  0.45f, 0.3f,  1.f},  // Solid
  {  4.9f, 0.09f, 1.4f, 0.2f,  1.5f, 0.28f,5.f, 0.f,  0.f, 0.f, 0.f, 3.0f, 0.016f, 0.032f, 1.f, 0.f, 0.f, 0.f,  2,  0.5f, 0.1f,  0.6f,  1.f},  // Leaf Paper
  {  4.9f,  1.5f, 1.3f, 0.45f, 0.f,  0.f,  0.f, 0.12f,0.f, 0.f, 0.f, 1.4f, 0.004f, 0.012f, 2.2f,1.f, 0.f, 0.f,  3, -1.f,  0.05f, 0.25f, 1.f},  // Water
  {  4.9f,  0.9f, 0.9f, 0.15f, 0.f,  0.f,  0.f, 0.25f,0.f, 0.f, 0.f, 1.6f, 0.008f, 0.022f, 1.f, 1.f, 0.f, 0.f,  3, -0.5f, 0.f,   0.9f,  1.f},  // Viscous
  { -0.9f, 0.45f, 0.8f, 0.1f,  0.8f, 0.f,  0.f, 0.f,  2.2f,0.f, 0.5f,2.0f, 0.02f,  0.045f, 1.2f,0.f, 0.f, 0.25f, 4,  1.f,  0.f,   0.05f, 1.f},  // Gas Fire
  {  0.f,  0.35f, 0.7f, 0.08f, 0.f,  0.f,  0.f, 0.f,  0.f, 1.f, 1.f, 1.0f, 0.006f, 0.016f, 1.6f,0.f, 0.f, 0.05f, 5,  0.f,  0.f,   0.f,   0.f},  // Light
  {  2.2f,  0.7f, 1.6f, 0.3f,  0.f,  0.f,  0.f, 0.35f,0.f, 0.3f,1.f, 0.9f, 0.004f, 0.01f,  2.f, 0.f, 0.f, 0.f,  6, -0.3f, 0.5f,  0.2f,  1.f},  // Sparks
  {  4.9f, 0.22f, 1.1f, 0.15f, 0.f,  0.f,  0.f, 0.05f,0.f, 0.f, 0.f, 1.6f, 0.003f, 0.007f, 3.f, 0.f, 0.f, 0.02f, 7,  0.f,  0.2f,  0.5f,  1.f},  // Sand Dust
  {  3.0f,  0.6f, 1.0f, 0.12f, 0.f,  0.f,  0.f, 0.f,  0.f, 0.f, 0.f, 1.2f, 0.008f, 0.02f,  1.2f,0.f, 1.f, 0.f,  8,  0.5f, 0.3f,  0.3f,  1.f},  // Digital
}};
// clang-format on

std::optional<int> SelectPreset(float material, int autoPreset) {
  // Rounding NaN or an infinity has no defined result, so these count as "None".
  if (!std::isfinite(material)) return std::nullopt;
  // Halves round away from zero: 0.4 gives "None", 0.5 gives "Auto", and 2.6 becomes 3, which is
  // preset 1.
  const long n = std::lround(material);
  if (n < 1) return std::nullopt;
  const long index = n == 1 ? autoPreset : n - 2;
  // The clamp covers both sources: a material of 20 would be index 18 and becomes 9, and an
  // `autoPreset` outside the table is pulled in as well.
  return int(std::clamp(index, 0L, long(kPresetCount - 1)));
}

bool Wanted(const Controls& controls) {
  // Only the presence of a preset matters here, so the 0 passed for "Auto" is arbitrary. A NaN
  // amount fails the comparison and turns debris off.
  return SelectPreset(controls.material, 0).has_value() && controls.amount > 0.001f;
}

void SendSimulationUniforms(ffglex::FFGLShader& shader, const MaterialPreset& preset,
                            float collide, float ground) {
  shader.Set("mG", preset.mG);
  shader.Set("mTau", preset.mTau);
  shader.Set("mInherit", preset.mInherit);
  shader.Set("mPop", preset.mPop);
  shader.Set("mSpin", preset.mSpin);
  shader.Set("mLife", preset.mLife);
  shader.Set("mSizeMin", preset.mSizeMin);
  shader.Set("mSizeMax", preset.mSizeMax);
  shader.Set("mSpawn", preset.mSpawn);
  shader.Set("mDrip", preset.mDrip);
  shader.Set("mTurb", preset.mTurb);
  shader.Set("mSizeBy", preset.mSizeBy);
  shader.Set("mRest", preset.mRest);
  shader.Set("mFric", preset.mFric);
  // A product, so a preset whose own mCollide is 0, such as Light, stays free of collisions
  // whatever the control says.
  shader.Set("mCollide", preset.mCollide * collide);
  shader.Set("mFloor", ground);
}

void SendLookUniforms(ffglex::FFGLShader& shader, const MaterialPreset& preset) {
  // Also sent by SendSimulationUniforms, because each program keeps its own uniform values.
  shader.Set("mLife", preset.mLife);
  shader.Set("mStretch", preset.mStretch);
  shader.Set("mExpand", preset.mExpand);
  shader.Set("mTwinkle", preset.mTwinkle);
  shader.Set("mAdditive", preset.mAdditive);
  shader.Set("mQuant", preset.mQuant);
  shader.Set("mFlutA", preset.mFlutA);
  shader.Set("mFlutW", preset.mFlutW);
}

}  // namespace debris
