// A debris stage in the shared headless context, fed with analysis fields of the test's
// making: the effect's picture, the piece state and the atlas can be written and read back.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "DebrisSystem.h"
#include "GLTestSupport.h"

namespace debristest {

// One texel of a field at texture coordinates (x, y), 0..1, y up.
using FieldFunction = std::function<std::array<float, 4>(float x, float y)>;

// A piece's four stage texels.
struct Piece {
  std::array<float, 4> s0{}, s1{}, s2{}, s3{};
};

class DebrisTest : public gltest::GLTest {
 protected:
  static constexpr int kFieldWidth = 96;
  static constexpr int kFieldHeight = 54;

  void SetUp() override;
  void TearDown() override;

  // Prepares the stage at `size` for `preset` and fills the effect's picture with `colour`.
  void Prepare(int width, int height, int preset, std::array<float, 4> colour = {0.5f, 0.5f, 0.5f, 1.f});
  // Writes the picture texel by texel (premultiplied, 8 bits).
  void PaintPicture(const std::function<std::array<float, 4>(float x, float y)>& colour);
  void SetMask(const FieldFunction& f) { mask_ = Field(f); }
  void SetMotion(const FieldFunction& f) { motion_ = Field(f); }
  void SetPhysics(const FieldFunction& f) { physics_ = Field(f); }

  // One frame: simulation, atlas and rendering into the output, the size last prepared.
  void Run();

  // The current state of every piece.
  std::vector<Piece> ReadPieces() const;
  Piece ReadPiece(int i) const { return ReadPieces()[i]; }
  // Overwrites the current state of piece i (the others stay).
  void WritePiece(int i, const Piece& piece);
  int LivingCount() const;
  // Fills every tile of the current atlas with one colour.
  void FillAtlas(std::array<float, 4> colour);
  // The rendered picture, RGBA rows bottom-up.
  std::array<float, 4> Output(int x, int y) const;
  std::vector<float> OutputPixels() const { return output_->Read(); }

  debris::DebrisSystem system_;
  debris::FrameInputs inputs_;
  int width_ = 0, height_ = 0;

 private:
  std::unique_ptr<gltest::FloatTexture> Field(const FieldFunction& f) const;

  ffglex::FFGLScreenQuad quad_;
  fx::RenderTarget* picture_ = nullptr;
  std::unique_ptr<gltest::FloatTexture> mask_, motion_, physics_;
  std::unique_ptr<gltest::FloatTarget> output_;
  mutable std::vector<float> cache_;
};

}  // namespace debristest
