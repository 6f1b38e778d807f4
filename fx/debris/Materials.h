// Debris materials: the fixed table of ten presets that give the one particle system its
// looks (shards, leaves, drops, smoke, glints, sparks, sand, pixels), the choice of a
// preset from the "Material" option, and the preset's uniforms for the debris programs.
#pragma once

#include <array>
#include <optional>

#include "Shader.h"

namespace debris {

// One material. Every field is sent under its own name to the program that uses it.
struct MaterialPreset {
  float mG;         // gravity, frame units / s^2; 0 <= mG < 0.5: weak random gravity
  float mTau;       // drag time constant of a middle-sized piece, seconds
  float mInherit;   // share of the body's velocity a new piece takes
  float mPop;       // outward pop along the edge normal, and the kick in depth
  float mSpin;      // spin and tumble rate scale, radians / s
  float mFlutA;     // flutter amplitude (sideways sway)
  float mFlutW;     // flutter angular frequency, radians / s
  float mStretch;   // stretch with speed
  float mExpand;    // growth over the piece's life
  float mTwinkle;   // depth of the brightness twinkle
  float mAdditive;  // share of the colour drawn as glow
  float mLife;      // base lifetime, seconds
  float mSizeMin;   // piece radius range, frame heights
  float mSizeMax;
  float mSpawn;     // spawn rate factor
  float mDrip;      // above 0: pieces also drip from slow undersides
  float mQuant;     // above 0.5: pieces snap to a grid of their own size
  float mTurb;      // random turbulence
  int mShape;       // drawing shape 0..8
  float mSizeBy;    // how a violent move steers size (sign: towards max or min)
  float mRest;      // restitution on body, floor and walls
  float mFric;      // friction on body and floor
  float mCollide;   // collision strength; 0 disables body, floor and walls
};

constexpr int kPresetCount = 10;
// Fragment, Solid, Leaf Paper, Water, Viscous, Gas Fire, Light, Sparks, Sand Dust, Digital.
extern const std::array<MaterialPreset, kPresetCount> kPresets;

// The "Material" option value (nearest index: 0 "None", 1 "Auto", 2.. the presets in
// table order) as a preset index 0..9, with "Auto" giving `autoPreset`; nothing for "None".
std::optional<int> SelectPreset(float material, int autoPreset);

// The parameter values that drive debris, as the effect holds them.
struct Controls {
  float material = 0.f;  // "Material"
  float amount = 0.f;    // "Debris"
  float collide = 1.f;   // "Collide"
  float ground = 1.f;    // "Ground"
  float inertia = 1.f;   // "Inertia"
};

// Debris runs this frame: a material is chosen and the amount exceeds 0.001.
bool Wanted(const Controls& controls);

// The simulation's preset uniforms, `mCollide` scaled by `collide`, and `mFloor` = `ground`.
void SendSimulationUniforms(ffglex::FFGLShader& shader, const MaterialPreset& preset,
                            float collide, float ground);
// The rendering's look uniforms (its shape is built into its program).
void SendLookUniforms(ffglex::FFGLShader& shader, const MaterialPreset& preset);

}  // namespace debris
