// The debris stage: up to 96 pieces that break off the subject's moving edges, fly,
// collide with the body and the floor and fade, simulated on the GPU and drawn over the
// effect's picture. Each active frame the main pass draws into the output target handed
// out by Prepare; Run then simulates, captures the newborn pieces' pictures into the
// atlas and draws the final picture into the framebuffer that is bound.
//
// The stage knows nothing of the engine around it: it reads the analysis fields and the
// parameter values it is given.
#pragma once

#include <GL/glew.h>

#include <cstdint>

#include "GLObjects.h"
#include "Materials.h"
#include "PieceState.h"
#include "RenderTarget.h"
#include "ScreenQuad.h"
#include "Shader.h"
#include "SizeRules.h"

namespace debris {

// What one frame of debris reads.
struct FrameInputs {
  GLuint maskField = 0;     // r mask, g small blur, b large blur, a luma
  GLuint motionField = 0;   // r motion history; 0 when the effect has no motion field
  GLuint physicsField = 0;  // rg body velocity, ba spring displacement
  float frameInterval = 1.f / 60.f;  // seconds
  int preset = 0;                    // material preset, 0..9
  Controls controls;
};

class DebrisSystem {
 public:
  DebrisSystem() = default;
  DebrisSystem(const DebrisSystem&) = delete;
  DebrisSystem& operator=(const DebrisSystem&) = delete;

  // Makes the stage ready for a frame at `render` size with material `preset`: builds
  // the programs on first need (a failed build disables debris until Release), takes
  // the shared output target of that size and creates the piece state once (every piece
  // dead). Returns the target the main pass draws into, or null when anything fails: the
  // frame then goes on without debris, and the next frame tries again.
  fx::RenderTarget* Prepare(fx::Size render, int preset);
  // One frame after the main pass drew into the target of a successful Prepare, with
  // the same material: advances the particle clock, simulates, captures the atlas, makes
  // the new state current and draws the picture with its debris into the bound
  // framebuffer over the current viewport.
  void Run(const FrameInputs& inputs, const ffglex::FFGLScreenQuad& quad);
  // Releases programs, state and the output target; a failed build may be retried.
  void Release();
  // Every piece gone and the particle clock back at 0, as in a new instance.
  void Forget();

  const PieceState& State() const { return state_; }
  float ParticleTime() const { return particleTime_; }
  std::uint32_t FrameCount() const { return frameCount_; }

  static constexpr float kParticleTimeWrap = 4096.f;
  static constexpr int kShapeCount = 9;
  // The rendering is drawn only over the tiles of this grid that some piece reaches;
  // the effect's picture is copied everywhere else.
  static constexpr int kTileColumns = 64;
  static constexpr int kTileRows = 36;
  // What the rendering needs of each piece, worked out once per frame: a texel column per
  // piece, a row per group of values; the tile passes read it as the uniform block
  // "PieceTable" on this binding.
  static constexpr int kTableRows = 9;
  static constexpr GLuint kTableBinding = 0;

 private:
  bool BuildPrograms(int shape);
  void ReleasePrograms();
  void Simulate(const FrameInputs& inputs, float dt, const ffglex::FFGLScreenQuad& quad);
  void CaptureAtlas(const ffglex::FFGLScreenQuad& quad);
  // Works out the piece table from the new state and copies it into tableBuffer_.
  void FillTable(const FrameInputs& inputs, float dt, const ffglex::FFGLScreenQuad& quad);
  void Draw(const FrameInputs& inputs);
  float Aspect() const;

  ffglex::FFGLShader simulation_;
  ffglex::FFGLShader atlas_;
  ffglex::FFGLShader table_;
  ffglex::FFGLShader rendering_[kShapeCount];  // one build per material shape, on its tiles
  ffglex::FFGLShader copy_;                    // the other tiles
  ffglex::VertexArray tiles_;  // no attributes: one point per tile, numbered by the vertex
  bool buildFailed_ = false;
  fx::PooledTarget* output_ = nullptr;
  fx::Size prepared_;
  PieceState state_;
  fx::RenderTarget pieceTable_;   // drawn by the table pass
  ffglex::Buffer tableBuffer_;    // its copy, read by the tile passes
  float particleTime_ = 0.f;
  std::uint32_t frameCount_ = 0;
};

}  // namespace debris
