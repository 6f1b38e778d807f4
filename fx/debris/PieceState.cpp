/*
 * Creates and frees both sets of piece textures together, so callers find either a complete double
 * buffer or none.
 */
#include "PieceState.h"

namespace debris {

bool PieceState::Ensure() {
  // Exists() looks only at atlas_[1], which is the last target created below and so vouches for
  // the other nine.
  if (Exists()) return true;
  auto create = [](fx::RenderTarget& target, int width, int height, GLenum format) {
    if (!target.Create(width, height, format)) return false;
    target.Clear();
    return true;
  };
  for (int set = 0; set < 2; ++set) {
    for (fx::RenderTarget& stage : stages_[set]) {
      if (!create(stage, kPieces, 1, GL_RGBA32F)) {
        Release();
        return false;
      }
    }
    if (!create(atlas_[set], kAtlasColumns * kTile, kAtlasRows * kTile, GL_RGBA8))
      {
        Release();
        return false;
      }
  }
  return true;
}

void PieceState::Release() {
  for (auto& set : stages_)
    for (fx::RenderTarget& stage : set) stage.Release();
  for (fx::RenderTarget& atlas : atlas_) atlas.Release();
}

}  // namespace debris
