// ffgl-render run as a command against the fixture plugin, always with --check-state
// unless a case is about running without it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "Patterns.h"
#include "RunCommand.h"
#include "TestSupport.h"

namespace host {
namespace {

namespace fs = std::filesystem;

using test::Quoted;
using test::Result;
using test::RunCommand;

// Gives the failure cases a library that exists but is no plugin: dladdr reports the file
// containing the address of cos, with the cast choosing the double overload.
std::string MathLibraryPath() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&std::cos)), &info);
  return info.dli_fname;
}

// Already quoted, so the tests join it into their command strings as it stands.
const std::string kPlugin = Quoted(PASSTHROUGH_PLUGIN);

// Column widths aside: runs of blanks count as one.
std::string Words(const std::string& text) {
  std::string words;
  // A blank is kept only after a character that is not a blank, so "ID   HPTH" becomes "ID HPTH"
  // and blanks at the very start disappear. A line break is not a blank, so an indented line keeps
  // one blank in front.
  for (char c : text)
    if (c != ' ' || (!words.empty() && words.back() != ' ')) words += c;
  return words;
}

TEST(RenderCommand, InfoListsIdentityCapsAndParameters) {
  const Result result = RunCommand("info " + kPlugin);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string words = Words(result.out);
  // The line break at the end of each piece pins the value to the end of its line: "0..2 Colour"
  // followed by more text would not match.
  for (const char* expected :
       {"Host passthru\n", "ID HPTH\n", "type effect\n", "API version 2.1\n", "plugin version 1.3\n",
        "5 host time yes\n", "10 minimum input frames 1\n", "16 top-left texture orientation no\n",
        "0 Gain Brightness standard 1 0..2 Colour\n", "1 Look Look option Copy Copy=0, Swap=1\n"})
    EXPECT_NE(words.find(expected), std::string::npos) << expected << " in\n" << result.out;
}

// The fixture copies its input, so the written picture is the pattern itself: upright,
// at the requested size, at the frame's host time.
TEST(RenderCommand, RendersPatternsIntoPngFramesAtTheirHostTime) {
  const std::string folder = test::OutputFolder("frames");
  const Result result = RunCommand("render " + kPlugin + " --input pattern:figure --size 64x36 --frames 3 --fps 10 "
                            "--check-state --out " + Quoted(folder));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // A successful render must also leave stderr empty.
  EXPECT_EQ(result.err, "");
  for (int frame = 0; frame < 3; ++frame) {
    // At 10 fps the frames show the pattern at 0, 0.1 and 0.2 s. Both sides are premultiplied
    // before the comparison, which turns the colour of fully transparent pixels into 0, so it
    // cannot cause a difference.
    const Image expected = Premultiplied(FigureFrame({64, 36}, frame / 10.0));
    const Image written = Premultiplied(ReadPng(folder + "/frame_0000" + std::to_string(frame) + ".png"));
    EXPECT_TRUE(test::SamePicture(written, expected, 1, "figure-" + std::to_string(frame)));
  }
  // Numbering starts at 0, so three frames end with frame_00002, and this file would be a fourth.
  EXPECT_FALSE(fs::exists(folder + "/frame_00003.png"));
}

TEST(RenderCommand, ScalesStillsAndAppliesSettings) {
  const std::string folder = test::OutputFolder("still");
  const Image picture = test::DistinctPicture({8, 4});
  WritePng(picture, folder + "/in.png");
  const Result result = RunCommand("render " + kPlugin + " --input " + Quoted(folder + "/in.png") +
                            " --size 16x8 --set Look=Swap --hardware-pad 7 --check-state --out " +
                            Quoted(folder + "/out.png"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The expected picture takes the same steps as the command: scaled to 16x8, then red and blue
  // exchanged for Look=Swap. The hardware padding of 7 must leave no trace in the file.
  Image expected = Scaled(picture, {16, 8});
  for (size_t i = 0; i < expected.rgba.size(); i += 4) std::swap(expected.rgba[i], expected.rgba[i + 2]);
  EXPECT_TRUE(test::SamePicture(ReadPng(folder + "/out.png"), expected, 1, "still-swapped"));
}

// A still with --frames N is shown N times, each at its frame's host time (frame / fps).
// The clocked fixture scales its input by the host time, so frame k is the still times
// k / 5; the values are chosen to stay exact through 8 bits and straight alpha.
TEST(RenderCommand, AnimatesAStillAtEachFramesHostTime) {
  const std::string folder = test::OutputFolder("clocked-still");
  const uint8_t colour[4] = {200, 100, 50, 255};
  Image still(4, 2);
  // The bytes run pixel by pixel in groups of four, so i % 4 picks the channel.
  for (size_t i = 0; i < still.rgba.size(); ++i) still.rgba[i] = colour[i % 4];
  WritePng(still, folder + "/in.png");
  const Result result = RunCommand("render " + Quoted(CLOCKED_PLUGIN) + " --input " + Quoted(folder + "/in.png") +
                                   " --frames 3 --fps 5 --check-state --out " + Quoted(folder + "/out"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (int frame = 0; frame < 3; ++frame) {
    Image expected = still;
    // Frame 1 turns 200, 100, 50, 255 into 40, 20, 10, 51 and frame 2 into 80, 40, 20, 102, all
    // without a remainder; frame 0 is all zero. The product is computed as an int, so 255 * 2 =
    // 510 does not wrap before the division.
    for (uint8_t& value : expected.rgba) value = uint8_t(value * frame / 5);
    // The fixed zeros plus one digit give the right file name for frames 0 to 9 only; a longer run
    // would need real padding.
    const Image written = Premultiplied(ReadPng(folder + "/out/frame_0000" + std::to_string(frame) + ".png"));
    EXPECT_TRUE(test::SamePicture(written, expected, 1, "clocked-still-" + std::to_string(frame)));
  }
  EXPECT_FALSE(fs::exists(folder + "/out/frame_00003.png"));
}

// Offline renders run the effect's own clock on the host time, whatever the render speed:
// the probe writes time / 8 into red.
TEST(RenderCommand, EffectClockFollowsTheFrames) {
  const std::string folder = test::OutputFolder("effect-clock");
  const Result result = RunCommand("render " + Quoted(CLOCK_PROBE) +
                                   " --size 8x8 --frames 3 --fps 2 --check-state --out " + Quoted(folder));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (int frame = 0; frame < 3; ++frame) {
    const Image written = ReadPng(folder + "/frame_0000" + std::to_string(frame) + ".png");
    // At 2 fps frame k is at k / 2 s, so red is k / 16 of full scale: 0, 15.9 and 31.9 out of 255.
    // The tolerance of 1 covers the gap to 0, 16 and 32 and the rounding to 8 bits.
    EXPECT_NEAR(written.Pixel(4, 4)[0], frame * 16, 1) << "frame " << frame;
  }
}

// A folder of pictures of two sizes changes the output size: by FF_RESIZE, or by a new instance.
TEST(RenderCommand, FollowsSizeChangesEitherWay) {
  for (const char* mode : {"", "--recreate-on-resize"}) {
    // The mode is part of the folder name, so the two runs do not write into each other's output.
    const std::string folder = test::OutputFolder(std::string("sizes") + mode);
    const Image small = test::DistinctPicture({6, 4}), large = test::DistinctPicture({10, 6});
    // The input folder has to exist before the pictures are written, because WritePng does not
    // create missing folders.
    fs::create_directories(folder + "/in");
    WritePng(small, folder + "/in/a.png");
    WritePng(large, folder + "/in/b.png");
    const Result result = RunCommand("render " + kPlugin + " --input " + Quoted(folder + "/in") + " --frames 3 " + mode +
                              " --check-state --out " + Quoted(folder + "/out"));
    ASSERT_EQ(result.exitCode, 0) << mode << result.err;
    // The pictures are taken in order of their names and start over when they run out, so three
    // frames give a, b, a. That changes the size twice, from 6x4 up to 10x6 and back down.
    EXPECT_TRUE(test::SamePicture(ReadPng(folder + "/out/frame_00000.png"), small, 1, "size-a"));
    EXPECT_TRUE(test::SamePicture(ReadPng(folder + "/out/frame_00001.png"), large, 1, "size-b"));
    EXPECT_TRUE(test::SamePicture(ReadPng(folder + "/out/frame_00002.png"), small, 1, "size-a-again"));
  }
}

TEST(RenderCommand, CheckStateNamesTheFaultOnlyWhenAsked) {
  const std::string leaky = Quoted(LEAKY_PLUGIN);
  const Result checked = RunCommand("render " + leaky + " --size 16x8 --check-state");
  EXPECT_NE(checked.exitCode, 0);
  EXPECT_EQ(checked.err.rfind("ffgl-render: after FF_PROCESS_OPENGL, texture unit 1 has GL_TEXTURE_2D bound", 0), 0u)
      << checked.err;
  EXPECT_EQ(std::count(checked.err.begin(), checked.err.end(), '\n'), 1) << checked.err;
  // The same plugin and arguments without the check must succeed, so the failure above comes from
  // the check and not from the rendering itself.
  EXPECT_EQ(RunCommand("render " + leaky + " --size 16x8").exitCode, 0);
}

TEST(RenderCommand, BenchComparesFramesWithATextureCopy) {
  const Result result = RunCommand("render " + kPlugin + " --size 32x16 --frames 6 --bench --check-state");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Six frames are asked for and three are reported, so half of them stay out of the figures. Only
  // the wording is compared, since the timings differ from run to run.
  EXPECT_NE(result.out.find("frame at 32x16 over 3 frames: min "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("texture copy at 32x16 over 3 frames: min "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" copy-equivalents"), std::string::npos) << result.out;
}

TEST(RenderCommand, WritesAndReadsVideoThroughFfmpeg) {
  // The shell returns 0 only if it finds the command. Without ffmpeg the test is skipped, not
  // failed, and GTEST_SKIP leaves the test body at once.
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string folder = test::OutputFolder("video");
  const std::string video = Quoted(folder + "/scene.mp4");
  const Result written = RunCommand("render " + kPlugin + " --size 32x18 --frames 4 --check-state --out " + video);
  ASSERT_EQ(written.exitCode, 0) << written.err;
  // No --frames is given, so the render has to stop by itself at the end of the video: four frames
  // give files 00000 to 00003. Their number and size are checked but not their pixels, which video
  // encoding may alter.
  const Result read = RunCommand("render " + kPlugin + " --input " + video + " --check-state --out " + Quoted(folder + "/frames"));
  ASSERT_EQ(read.exitCode, 0) << read.err;
  EXPECT_TRUE(fs::exists(folder + "/frames/frame_00003.png"));
  EXPECT_FALSE(fs::exists(folder + "/frames/frame_00004.png"));
  EXPECT_EQ(ReadPng(folder + "/frames/frame_00000.png").Dimensions(), (Size{32, 18}));
  // A video's length is not known in advance, so a ramp over it needs --frames.
  const Result ramp = RunCommand("render " + kPlugin + " --input " + video + " --set Gain=0..1");
  EXPECT_EQ(ramp.exitCode, 1);
  EXPECT_NE(ramp.err.find("ffgl-render: a ramp runs from the first frame to the last: give --frames"),
            std::string::npos) << ramp.err;
  // With --frames 2 the end of the ramp is known, so the same input and ramp are accepted.
  EXPECT_EQ(RunCommand("render " + kPlugin + " --input " + video + " --frames 2 --set Gain=0..1").exitCode, 0);
}

// Every failure: a non-zero exit and exactly one line on stderr that says what is wrong.
TEST(RenderCommand, FailuresAreOneClearLine) {
  const std::string folder = test::OutputFolder("errors");
  struct Case {
    const char* name;
    // Expected is a part of the message, not all of it. The environment is empty unless a case
    // sets it: the ffmpeg case points PATH at a folder without commands, so it behaves the same
    // whether or not ffmpeg is installed.
    std::string arguments, expected, environment = "";
  } cases[] = {
      {"missing library", "render /no/such/plugin.so", "cannot load /no/such/plugin.so: no such file"},
      {"not a plugin", "info " + Quoted(MathLibraryPath()), "not an FFGL plugin: " + MathLibraryPath()},
      {"missing input", "render " + kPlugin + " --input /no/such.png", "input not found: /no/such.png"},
      {"unknown pattern", "render " + kPlugin + " --input pattern:nope", "unknown pattern pattern:nope"},
      {"unknown parameter", "render " + kPlugin + " --set Nope=1", "the plugin has no parameter \"Nope\""},
      {"unknown label", "render " + kPlugin + " --set Look=Shatter", "has no option \"Shatter\""},
      {"bad value", "render " + kPlugin + " --set Gain=lots", "parameter Gain needs a number"},
      {"size of zero", "render " + kPlugin + " --size 0x0", "size must be between 1x1"},
      {"malformed size", "render " + kPlugin + " --size big", "size must look like 640x360"},
      {"bad frame count", "render " + kPlugin + " --frames abc", "--frames"},
      {"no frames", "render " + kPlugin + " --frames 0", "--frames must be at least 1"},
      {"instantiation refused", "render " + kPlugin + " --size 5000x8", "FF_INSTANTIATE_GL failed"},
      {"no command", "", "A subcommand is required"},
      {"no ffmpeg", "render " + kPlugin + " --size 8x8 --out " + Quoted(folder + "/x.mp4"),
       "writing video needs the ffmpeg command, which is not installed", "PATH=/nonexistent"},
  };
  for (const Case& c : cases) {
    const Result result = RunCommand(c.arguments, c.environment);
    EXPECT_NE(result.exitCode, 0) << c.name;
    EXPECT_EQ(result.err.rfind("ffgl-render: ", 0), 0u) << c.name << ": " << result.err;
    EXPECT_NE(result.err.find(c.expected), std::string::npos) << c.name << ": " << result.err;
    // Exactly one line break is allowed, so a second message or stray output on stderr fails the
    // case even when the expected text is there.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.name << ": " << result.err;
  }
}

}  // namespace
}  // namespace host
