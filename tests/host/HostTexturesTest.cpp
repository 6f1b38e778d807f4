#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>

#include "CopyPass.h"
#include "HostTextures.h"
#include "TestSupport.h"

namespace host {
namespace {

class HostTexturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Context();
    copy_.Create();
  }
  void TearDown() override {
    copy_.Release();
    input_.Release();
    target_.Release();
  }

  // The texture's texels as GL stores them, bottom row first.
  std::vector<uint8_t> Texels() const {
    const FFGLTextureStruct record = input_.Record();
    // Sized by the hardware size, not the picture's, because glGetTexImage writes the whole level:
    // an 11x9 texture takes 11 * 9 * 4 = 396 bytes.
    std::vector<uint8_t> texels(size_t(record.HardwareWidth) * record.HardwareHeight * 4);
    glBindTexture(GL_TEXTURE_2D, input_.Name());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
  }

  CopyPass copy_;
  InputTexture input_;
  HostFramebuffer target_;
};

// GL's first row is the bottom of the picture: the upload puts the picture's last row
// there, and the readback turns it upright again.
TEST_F(HostTexturesTest, PictureStaysUprightThroughGL) {
  const Image picture = test::DistinctPicture({5, 3});
  input_.Upload(picture);
  const std::vector<uint8_t> texels = Texels();
  EXPECT_EQ(0, std::memcmp(texels.data(), picture.Pixel(0, 2), 5 * 4)) << "bottom row";
  EXPECT_EQ(0, std::memcmp(&texels[2 * 5 * 4], picture.Pixel(0, 0), 5 * 4)) << "top row";

  target_.Resize({5, 3});
  copy_.Draw(input_, target_);
  EXPECT_TRUE(test::SamePicture(target_.Read(), picture, 0, "upright"));
}

TEST_F(HostTexturesTest, HardwarePaddingSurroundsThePictureAndCopiesIgnoreIt) {
  const Image picture = test::DistinctPicture({6, 4});
  input_.Upload(picture, 5);
  const FFGLTextureStruct record = input_.Record();
  EXPECT_EQ(record.Width, 6u);
  EXPECT_EQ(record.Height, 4u);
  EXPECT_EQ(record.HardwareWidth, 11u);
  EXPECT_EQ(record.HardwareHeight, 9u);
  EXPECT_EQ(record.Handle, input_.Name());
  const std::vector<uint8_t> texels = Texels();
  const uint8_t magenta[4] = {255, 0, 255, 255};
  // A row holds 6 + 5 = 11 texels, so texel 6 is the first one right of the picture. Row 4 starts
  // at texel 4 * 11 = 44 and is the first row above it.
  EXPECT_EQ(0, std::memcmp(&texels[6 * 4], magenta, 4)) << "right of the picture";
  EXPECT_EQ(0, std::memcmp(&texels[(4 * 11) * 4], magenta, 4)) << "above the picture";

  target_.Resize({6, 4});
  copy_.Draw(input_, target_);
  EXPECT_TRUE(test::SamePicture(target_.Read(), picture, 1, "padded"));
}

// A mipmapped input keeps the picture in its base level and opaque green in every level
// above, down to 1 x 1: a copy that shrinks it (and so samples the upper levels) is green,
// a copy at its own size is the picture. A later plain upload reads the base level again.
TEST_F(HostTexturesTest, LoudMipmapsShowWhereverTheyAreRead) {
  const Image picture = test::DistinctPicture({16, 8});
  input_.Upload(picture, 0, InputTexture::Levels::LoudMipmaps);
  EXPECT_EQ(0, std::memcmp(Texels().data(), picture.Pixel(0, 7), 16 * 4)) << "base level";
  Image green(2, 1);
  for (uint32_t x = 0; x < 2; ++x) green.Pixel(x, 0)[1] = green.Pixel(x, 0)[3] = 255;
  target_.Resize({2, 1});
  copy_.Draw(input_, target_);
  EXPECT_TRUE(test::SamePicture(target_.Read(), green, 0, "shrunk"));
  target_.Resize({16, 8});
  copy_.Draw(input_, target_);
  EXPECT_TRUE(test::SamePicture(target_.Read(), picture, 0, "own size"));

  input_.Upload(picture);
  target_.Resize({2, 1});
  copy_.Draw(input_, target_);
  EXPECT_GT(test::LargestDifference(target_.Read(), green), 64) << "plain input, shrunk";
}

TEST_F(HostTexturesTest, FramebufferStartsTransparentAndFollowsItsSize) {
  target_.Resize({4, 2});
  input_.Upload(test::DistinctPicture({4, 2}));
  copy_.Draw(input_, target_);
  // The first draw leaves pixels behind, so a resize that kept any of them would fail the
  // comparison with an untouched Image.
  target_.Resize({3, 7});
  EXPECT_EQ(target_.Dimensions(), (Size{3, 7}));
  EXPECT_TRUE(test::SamePicture(target_.Read(), Image(3, 7), 0, "fresh"));
  input_.Upload(test::DistinctPicture({3, 7}));
  copy_.Draw(input_, target_);
  target_.Clear();
  EXPECT_TRUE(test::SamePicture(target_.Read(), Image(3, 7), 0, "cleared"));
}

TEST_F(HostTexturesTest, MovedFromOwnersHoldNoName) {
  input_.Upload(test::DistinctPicture({2, 2}));
  target_.Resize({2, 2});
  const unsigned texture = input_.Name(), framebuffer = target_.Name();
  InputTexture movedInput(std::move(input_));
  HostFramebuffer movedTarget(std::move(target_));
  EXPECT_EQ(input_.Name(), 0u);
  EXPECT_EQ(target_.Name(), 0u);
  EXPECT_EQ(movedInput.Name(), texture);
  EXPECT_EQ(movedTarget.Name(), framebuffer);
  // TearDown releases only the fixture's members, which have given their names away by now, so the
  // new owners are released here.
  movedInput.Release();
  movedTarget.Release();
}

}  // namespace
}  // namespace host
