/*
 * Test fixture that runs the debris system by itself, with made-up textures as its inputs. SetUp
 * builds constant fields and controls, Prepare fixes the size and fills the picture, and Run draws
 * one frame into output_. Prepare has to come before Run, PaintPicture and Output, which use the
 * size, picture or target it stores. ReadPieces, WritePiece and FillAtlas reach into the system's
 * current state textures, so a test can inspect or set up a state between frames.
 */
#include "DebrisFixture.h"

#include <cmath>
#include <cstdint>

#include "Scopes.h"

namespace debristest {

void DebrisTest::SetUp() {
  GLTest::SetUp();
  quad_.Initialise();
  const FieldFunction nothing = [](float, float) { return std::array<float, 4>{}; };
  mask_ = Field(nothing);
  motion_ = Field([](float, float) { return std::array<float, 4>{1.f, 1.f, 0.5f, 0.f}; });
  physics_ = Field(nothing);
  // Resets everything left in the inputs, so the controls must be assigned after it.
  inputs_ = debris::FrameInputs{};
  inputs_.controls = debris::Controls{1.f, 0.35f, 1.f, 1.f, 1.f};
}

void DebrisTest::TearDown() {
  system_.Release();
  quad_.Release();
  mask_.reset();
  motion_.reset();
  physics_.reset();
  output_.reset();
  // Checked last, so errors raised by the releases above count as well as those the test left
  // pending.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

std::unique_ptr<gltest::FloatTexture> DebrisTest::Field(const FieldFunction& f) const {
  std::vector<float> texels;
  for (int y = 0; y < kFieldHeight; ++y)
    for (int x = 0; x < kFieldWidth; ++x) {
      // Sampled at texel centres: with a width of 8, column 0 is asked at 0.0625 and column 7 at
      // 0.9375. Rows are stored one after another with x running fastest, as the texture upload
      // expects.
      const std::array<float, 4> t = f((x + 0.5f) / kFieldWidth, (y + 0.5f) / kFieldHeight);
      texels.insert(texels.end(), t.begin(), t.end());
    }
  return std::make_unique<gltest::FloatTexture>(kFieldWidth, kFieldHeight, texels, GL_LINEAR);
}

void DebrisTest::Prepare(int width, int height, int preset, std::array<float, 4> colour) {
  width_ = width;
  height_ = height;
  inputs_.preset = preset;
  picture_ = system_.Prepare(fx::Size{width, height}, preset);
  // A failed ASSERT returns from this function only. It keeps PaintPicture from using a null
  // picture, but the calling test goes on.
  ASSERT_NE(picture_, nullptr);
  PaintPicture([colour](float, float) { return colour; });
  // A target of the same size is kept, together with what an earlier Run drew into it.
  if (!output_ || output_->texture.width != width || output_->texture.height != height)
    output_ = std::make_unique<gltest::FloatTarget>(width, height);
}

// Channels must lie in 0 to 1, since they are rounded to bytes: 0.5 gives 127.5 and so 128, and 1
// gives 255.
void DebrisTest::PaintPicture(const std::function<std::array<float, 4>(float, float)>& colour) {
  std::vector<std::uint8_t> texels;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      for (float c : colour((x + 0.5f) / width_, (y + 0.5f) / height_))
        texels.push_back(std::uint8_t(std::lround(c * 255.f)));
  glBindTexture(GL_TEXTURE_2D, picture_->TextureName());
  // RGBA rows are a multiple of four bytes long, so GL's default unpack alignment fits any width.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Getting the same picture back matters, because a different one would not hold the painted
// texels. The field names are taken anew each time, so a field replaced between runs is picked up.
void DebrisTest::Run() {
  // The engine prepares every frame before its main pass draws.
  ASSERT_EQ(system_.Prepare(fx::Size{width_, height_}, inputs_.preset), picture_);
  inputs_.maskField = mask_->id;
  inputs_.motionField = motion_->id;
  inputs_.physicsField = physics_->id;
  ffglex::ScopedFBOBinding binding(output_->framebuffer);
  ffglex::ScopedViewport viewport(0, 0, width_, height_);
  system_.Run(inputs_, quad_);
}

// Each stage is a texture one row high with piece i in column i. Piece 2 therefore sits in floats
// 8 to 11 of a stage's readback.
std::vector<Piece> DebrisTest::ReadPieces() const {
  std::vector<Piece> pieces(debris::PieceState::kPieces);
  for (int stage = 0; stage < debris::PieceState::kStages; ++stage) {
    std::vector<float> texels(debris::PieceState::kPieces * 4);
    ffglex::ScopedFBOBinding binding(system_.State().Current(stage).FramebufferName());
    glReadPixels(0, 0, debris::PieceState::kPieces, 1, GL_RGBA, GL_FLOAT, texels.data());
    for (int i = 0; i < debris::PieceState::kPieces; ++i) {
      std::array<float, 4>& to = stage == 0 ? pieces[i].s0 : stage == 1 ? pieces[i].s1
                                 : stage == 2 ? pieces[i].s2 : pieces[i].s3;
      for (int c = 0; c < 4; ++c) to[c] = texels[i * 4 + c];
    }
  }
  return pieces;
}

// Writes one texel per stage at column i, the place ReadPieces reads it from. `i` must be below
// kPieces.
void DebrisTest::WritePiece(int i, const Piece& piece) {
  const std::array<float, 4>* stages[] = {&piece.s0, &piece.s1, &piece.s2, &piece.s3};
  for (int stage = 0; stage < debris::PieceState::kStages; ++stage) {
    glBindTexture(GL_TEXTURE_2D, system_.State().Current(stage).TextureName());
    glTexSubImage2D(GL_TEXTURE_2D, 0, i, 0, 1, 1, GL_RGBA, GL_FLOAT, stages[stage]->data());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

// A piece counts as living while the first channel of stage 1 is above zero. Each call reads all
// stages back from GL.
int DebrisTest::LivingCount() const {
  int living = 0;
  for (const Piece& piece : ReadPieces()) living += piece.s1[0] > 0.f;
  return living;
}

void DebrisTest::FillAtlas(std::array<float, 4> colour) {
  ffglex::ScopedFBOBinding binding(system_.State().CurrentAtlas().FramebufferName());
  ffglex::ScopedViewport viewport(0, 0, 384, 256);
  glClearColor(colour[0], colour[1], colour[2], colour[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  // The clear colour is context state that the scoped bindings do not restore, so it is put back
  // to GL's default by hand.
  glClearColor(0.f, 0.f, 0.f, 0.f);
}

std::array<float, 4> DebrisTest::Output(int x, int y) const {
  cache_ = output_->Read();
  // Four floats per pixel: at a width of 640, pixel (3, 2) starts at (2 * 640 + 3) * 4 = 5132.
  // Every call reads the whole target again, so the result follows the latest Run.
  const float* p = &cache_[(size_t(y) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace debristest
