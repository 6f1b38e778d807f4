/*
 * Checks the handling of pictures in memory: parsing sizes, converting between premultiplied and
 * straight alpha, PNG files and scaling. Small pictures go through a conversion or a file and are
 * compared byte by byte, and bad input has to end in a std::runtime_error.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "Image.h"
#include "TestSupport.h"

namespace host {
namespace {

TEST(ParseSize, AcceptsWidthByHeight) {
  EXPECT_EQ(ParseSize("64x36"), (Size{64, 36}));
  EXPECT_EQ(ParseSize("1X1"), (Size{1, 1}));
}

TEST(ParseSize, RejectsMalformedAndEmptySizes) {
  // 99999x10 is well formed and still refused, so a side has an upper limit too.
  for (const char* text : {"0x0", "64x0", "0x36", "64", "x36", "64x", "-1x5", "5x-1", "64x36x2", "abc",
                           "", "99999x10"})
    EXPECT_THROW(ParseSize(text), std::runtime_error) << text;
}

// Every premultiplied value survives the trip to straight alpha (PNG files) and back,
// so a picture written and read again reaches the plugin unchanged.
TEST(Alpha, PremultipliedValuesSurviveStraightAlpha) {
  for (int alpha : {0, 1, 2, 3, 17, 128, 254, 255}) {
    // A premultiplied channel cannot exceed its alpha, so one row of alpha + 1 pixels holds every
    // legal value. Blue runs the other way to vary the mix.
    Image image(alpha + 1, 1);
    for (int c = 0; c <= alpha; ++c) {
      uint8_t* p = image.Pixel(c, 0);
      p[0] = p[1] = uint8_t(c);
      p[2] = uint8_t(alpha - c);
      p[3] = uint8_t(alpha);
    }
    EXPECT_EQ(Premultiplied(Unpremultiplied(image)).rgba, image.rgba) << "alpha " << alpha;
  }
}

TEST(Alpha, PremultiplyScalesColourByAlpha) {
  Image image(2, 1);
  const uint8_t half[4] = {200, 100, 255, 128}, clear[4] = {200, 100, 255, 0};
  std::copy(half, half + 4, image.Pixel(0, 0));
  std::copy(clear, clear + 4, image.Pixel(1, 0));
  const Image result = Premultiplied(image);
  // 200 * 128 / 255 = 100.4 becomes 100, 100 becomes 50 and 255 becomes 128, while alpha stays as
  // it is. Alpha 0 wipes out the colour.
  EXPECT_EQ(std::vector<uint8_t>(result.rgba.begin(), result.rgba.end()),
            (std::vector<uint8_t>{100, 50, 128, 128, 0, 0, 0, 0}));
}

TEST(Png, WrittenPictureReadsBackIdentical) {
  const std::string folder = test::OutputFolder("png");
  Image image = Unpremultiplied(test::DistinctPicture({5, 3}, 255));
  // This pixel keeps its colour under alpha 0, and the file must preserve that colour as well.
  image.Pixel(4, 0)[3] = 0;
  image.Pixel(0, 2)[3] = 77;
  WritePng(image, folder + "/picture.png");
  const Image read = ReadPng(folder + "/picture.png");
  EXPECT_EQ(read.Dimensions(), (Size{5, 3}));
  EXPECT_EQ(read.rgba, image.rgba);
}

TEST(Png, ErrorsNameTheFile) {
  const std::string folder = test::OutputFolder("png-errors");
  std::ofstream(folder + "/text.png") << "not a picture";
  for (const std::string& path : {folder + "/missing.png", folder + "/text.png"}) {
    try {
      ReadPng(path);
      ADD_FAILURE() << path << " was read";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
  }
  EXPECT_THROW(WritePng(Image(2, 2), folder + "/no-such-folder/out.png"), std::runtime_error);
}

TEST(Scaled, KeepsConstantPicturesAndInterpolatesBetweenPixels) {
  Image grey(3, 2);
  std::fill(grey.rgba.begin(), grey.rgba.end(), uint8_t(90));
  const Image bigger = Scaled(grey, {7, 5});
  EXPECT_EQ(bigger.Dimensions(), (Size{7, 5}));
  for (uint8_t value : bigger.rgba) EXPECT_EQ(value, 90);

  Image ramp(2, 1);
  ramp.Pixel(1, 0)[0] = 200;
  // The values match sampling at pixel centres, (x + 0.5) * 2 / 4 - 0.5: x = 1 gives 0.25 and so
  // 50, while x = 0 gives -0.25, which clamps to the first pixel.
  const Image wide = Scaled(ramp, {4, 1});
  EXPECT_EQ(wide.Pixel(0, 0)[0], 0);    // edge pixels clamp
  EXPECT_EQ(wide.Pixel(1, 0)[0], 50);   // a quarter of the way
  EXPECT_EQ(wide.Pixel(2, 0)[0], 150);
  EXPECT_EQ(wide.Pixel(3, 0)[0], 200);
}

}  // namespace
}  // namespace host
