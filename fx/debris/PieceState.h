// Where the debris pieces live between frames: two sets (current and next) of four
// 96 x 1 float textures, one texel column per piece, and with each set a 384 x 256 atlas
// of 32 x 32 tiles holding each piece's picture. One index selects the current set.
#pragma once

#include "RenderTarget.h"

namespace debris {

class PieceState {
 public:
  static constexpr int kPieces = 96;
  static constexpr int kStages = 4;
  static constexpr int kAtlasColumns = 12;
  static constexpr int kAtlasRows = 8;
  static constexpr int kTile = 32;

  PieceState() = default;
  PieceState(const PieceState&) = delete;
  PieceState& operator=(const PieceState&) = delete;

  // Creates all ten targets cleared to zero (every piece dead) unless they exist. All or
  // nothing. True when they exist afterwards.
  bool Ensure();
  void Release();
  bool Exists() const { return atlas_[1].Exists(); }

  // Stage 0: position, velocity; 1: life, gravity, angle, spin; 2: size, phase seed,
  // spawned flag, life scale; 3: depth, depth velocity, tilt, tilt speed.
  const fx::RenderTarget& Current(int stage) const { return stages_[index_][stage]; }
  fx::RenderTarget& Next(int stage) { return stages_[1 - index_][stage]; }
  const fx::RenderTarget& CurrentAtlas() const { return atlas_[index_]; }
  fx::RenderTarget& NextAtlas() { return atlas_[1 - index_]; }
  // The next set becomes the current one.
  void Swap() { index_ = 1 - index_; }

 private:
  fx::RenderTarget stages_[2][kStages];
  fx::RenderTarget atlas_[2];
  int index_ = 0;
};

}  // namespace debris
