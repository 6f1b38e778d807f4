// The filter inside the programs users run it in: ffmpeg (-vf frei0r), melt (MLT, the
// engine of Kdenlive and Shotcut) and gst-launch-1.0 (GStreamer). Each renders Shatter
// over a still picture, the mode given in the client's own syntax, and changes the frame
// size halfway; every frame must equal what ffgl-render makes of the same pictures
// through the FFGL plugin, within one 8-bit step.
//
// ffmpeg's times reach the filter only at widths that are a multiple of 64 pixels (at
// others it hands over a frame without its pts), so the sizes here are such widths; the
// tests of video at 854x480 follow the two ways of docs/frei0r.md with such a width. A seek
// in melt gives the frames of the full render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LibraryPath.h"
#include "TestSupport.h"

namespace frei0r::test {
namespace {

namespace fs = std::filesystem;
using host::Image;
using host::Size;

constexpr int kFrames = 12;  // at 5 fps: 2.2 s, through Shatter's crack, break and fall
constexpr int kFps = 5;
const Size kFirstSize{128, 72}, kSecondSize{192, 108};
constexpr int kFramesAtFirstSize = 6;

Size SizeOfFrame(int frame) { return frame < kFramesAtFirstSize ? kFirstSize : kSecondSize; }

// An opaque picture with soft gradients and hard-edged bands, the same at any size.
Image Still(Size size) {
  Image image(size.width, size.height);
  for (uint32_t y = 0; y < size.height; ++y)
    for (uint32_t x = 0; x < size.width; ++x) {
      uint8_t* p = image.Pixel(x, y);
      const uint32_t u = x * 255 / (size.width - 1), v = y * 255 / (size.height - 1);
      p[0] = uint8_t(u);
      p[1] = uint8_t(v);
      p[2] = (x * 8 / size.width + y * 6 / size.height) % 2 ? 220 : 40;
      p[3] = 255;
    }
  return image;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs a shell command with its output in `log`; the log's text on failure.
::testing::AssertionResult RunShell(const std::string& command, const fs::path& log) {
  const int status = std::system((command + " >" + Quoted(log.string()) + " 2>&1").c_str());
  if (status == 0) return ::testing::AssertionSuccess();
  std::ifstream file(log);
  return ::testing::AssertionFailure()
         << command << "\nfailed (" << status << "):\n"
         << std::string(std::istreambuf_iterator<char>(file), {});
}

// Frames of straight RGBA written one after another, `frameSize(i)` giving each size.
template <typename FrameSize>
std::vector<Image> ReadRawFrames(const fs::path& path, int count, FrameSize frameSize) {
  std::ifstream file(path, std::ios::binary);
  std::vector<Image> frames;
  for (int i = 0; i < count; ++i) {
    Image frame(frameSize(i).width, frameSize(i).height);
    if (!file.read(reinterpret_cast<char*>(frame.rgba.data()), std::streamsize(frame.rgba.size())))
      break;
    frames.push_back(std::move(frame));
  }
  return frames;
}

class ClientsTest : public ::testing::Test {
 protected:
  // A folder of the test's own (CTest runs them side by side): the filter alone in
  // plugins/, where each client looks for it, and the pictures.
  void SetUp() override {
    folder_ = fs::path(TEST_OUTPUT_DIR) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "plugins");
    fs::create_directories(folder_ / "sequence");
    fs::copy_file(LIBRARY_PATH(FREI0R_FILTER), folder_ / "plugins" / "tesk_panedrop.so");
    for (int i = 0; i < kFrames; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "frame_%02d.png", i);
      host::WritePng(Still(SizeOfFrame(i)), (folder_ / "sequence" / name).string());
    }
    host::WritePng(Still(kFirstSize), (folder_ / "first.png").string());
    host::WritePng(Still(kSecondSize), (folder_ / "second.png").string());
  }

  // ffgl-render's frames of `input`, a picture or a folder, made anew at a size change
  // as the clients do.
  std::vector<Image> Expected(const std::string& input, const std::string& name) {
    return Expected(input, name, kFrames, kFps, "--set Mode=Shatter");
  }
  std::vector<Image> Expected(const std::string& input, const std::string& name, int count,
                              int fps, const std::string& settings) {
    const fs::path out = folder_ / ("expected-" + name);
    fs::remove_all(out);
    EXPECT_TRUE(RunShell(Quoted(FFGL_RENDER) + " render " + Quoted(LIBRARY_PATH(FFGL_PLUGIN)) + " --input " +
                        Quoted(input) + " --frames " + std::to_string(count) + " --fps " +
                        std::to_string(fps) + " " + settings +
                        " --recreate-on-resize --check-state --out " +
                        Quoted(out.string() + "/"),
                    folder_ / (name + "-ffgl-render.log")));
    std::vector<Image> frames;
    for (int i = 0; i < count; ++i) {
      char file[32];
      std::snprintf(file, sizeof file, "frame_%05d.png", i);
      if (fs::exists(out / file)) frames.push_back(host::ReadPng((out / file).string()));
    }
    return frames;
  }

  // The filter's folder for the client, which gets two minutes: a client that hangs
  // fails the test instead of stopping the suite.
  std::string Environment() const {
    return "FREI0R_PATH=" + Quoted((folder_ / "plugins").string()) + " timeout 120 ";
  }

  void ExpectSameFrames(const std::vector<Image>& actual, const std::vector<Image>& expected,
                               const std::string& client, int first = 0) {
    ASSERT_EQ(actual.size(), expected.size()) << client;
    for (size_t i = 0; i < actual.size(); ++i)
      EXPECT_TRUE(host::test::SamePicture(host::Premultiplied(actual[i]),
                                          host::Premultiplied(expected[i]), 1,
                                          client + "-frame-" + std::to_string(first + i)));
  }

  // An H.264 clip of ffmpeg's moving test picture, as a camera or an editor writes one.
  fs::path Clip(Size size, int fps, int frames) {
    const fs::path clip = folder_ / "clip.mp4";
    EXPECT_TRUE(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" +
                             std::to_string(size.width) + "x" + std::to_string(size.height) +
                             ":rate=" + std::to_string(fps) + " -frames:v " +
                             std::to_string(frames) + " -c:v libx264 -pix_fmt yuv420p -g " +
                             std::to_string(fps) + " " + Quoted(clip.string()),
                         folder_ / "clip.log"));
    return clip;
  }

  // The clip's frames as RGBA pictures through `filters` (ffmpeg's own conversion, as the
  // filter gets them), for ffgl-render.
  fs::path Pictures(const fs::path& clip, const std::string& filters) {
    const fs::path pictures = folder_ / "pictures";
    fs::create_directories(pictures);
    EXPECT_TRUE(RunShell("ffmpeg -nostdin -v error -y -i " + Quoted(clip.string()) + " -vf " +
                             Quoted(filters) + " " + Quoted((pictures / "frame_%05d.png").string()),
                         folder_ / "pictures.log"));
    return pictures;
  }

  // The clip through ffmpeg's filter graph `graph`, its frames as raw RGBA.
  fs::path Ffmpeg(const fs::path& clip, const std::string& graph) {
    const fs::path out = folder_ / "ffmpeg.raw";
    EXPECT_TRUE(RunShell(Environment() + "ffmpeg -nostdin -v error -y -i " + Quoted(clip.string()) +
                             " -vf " + Quoted(graph) + " -f rawvideo -pix_fmt rgba " +
                             Quoted(out.string()),
                         folder_ / "ffmpeg.log"));
    return out;
  }

  std::string Log(const std::string& name) const {
    std::ifstream file(folder_ / name);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  fs::path folder_;
};

Image Cropped(const Image& image, uint32_t width) {
  Image cropped(width, image.height);
  for (uint32_t y = 0; y < image.height; ++y)
    std::copy_n(image.Pixel(0, y), size_t(width) * 4, cropped.Pixel(0, y));
  return cropped;
}

const Size kVideo{854, 480};  // a width ffmpeg lays out with padded rows and no timestamps

// docs/frei0r.md's filter graph for video at any width: padded to a multiple of 64 pixels,
// where ffmpeg keeps each frame's time, and cropped back. At 25 fps the effect must follow
// the video's clock (a clock of its own would step 1/30 s) and show no streaks: equal to
// ffgl-render over the same padded pictures at 25 fps.
TEST_F(ClientsTest, FfmpegFilterGraphPaddedToSixtyFourFollowsTheVideo) {
  constexpr int kClipFrames = 10, kClipFps = 25;
  const fs::path clip = Clip(kVideo, kClipFps, kClipFrames);
  const std::string pad = "format=rgba,pad=ceil(iw/64)*64:ih";
  const fs::path out =
      Ffmpeg(clip, pad + ",frei0r=tesk_panedrop:0.3333333333333333,crop=854:ih:0:0");
  std::vector<Image> expected;
  for (const Image& padded : Expected(Pictures(clip, pad).string(), "padded", kClipFrames,
                                      kClipFps, "--set Mode=Shatter"))
    expected.push_back(Cropped(padded, kVideo.width));
  ExpectSameFrames(ReadRawFrames(out, kClipFrames, [](int) { return kVideo; }), expected,
                   "ffmpeg-padded");
  EXPECT_EQ(Log("ffmpeg.log").find("tesk_panedrop:"), std::string::npos) << Log("ffmpeg.log");
}

// At a width that is not a multiple of 16 ffmpeg 5.1 pads every row of the frames it
// hands over; the filter reads and writes them so. ffmpeg gives no timestamps there: the
// effect steps 1/30 s, so at 30 fps it matches ffgl-render at the video's own width, and
// the filter says once what happens.
TEST_F(ClientsTest, FfmpegAtAWidthOfPaddedRowsGivesThePictureWithoutStreaks) {
  constexpr int kClipFrames = 6, kClipFps = 30;
  const fs::path clip = Clip(kVideo, kClipFps, kClipFrames);
  const fs::path out = Ffmpeg(clip, "frei0r=tesk_panedrop:0.3333333333333333");
  ExpectSameFrames(ReadRawFrames(out, kClipFrames, [](int) { return kVideo; }),
                   Expected(Pictures(clip, "format=rgba").string(), "unpadded", kClipFrames,
                            kClipFps, "--set Mode=Shatter"),
                   "ffmpeg-854");
  const std::string log = Log("ffmpeg.log");
  const std::string line = "tesk_panedrop: ffmpeg gave no timestamp";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line), log.rfind(line)) << "said once: " << log;
}

// ffmpeg addresses the parameters by position, "|" between them: Mode is the first.
// At the size change ffmpeg builds its filters again, with a new instance. The video goes
// to standard output, as in a pipe, while the filter has a line to say: with the
// performance log on and no settings folder, it says so once, and that line must not
// land in the video.
TEST_F(ClientsTest, Ffmpeg) {
  const fs::path out = folder_ / "ffmpeg.raw";
  ASSERT_TRUE(RunShell("{ env -u XDG_DOCUMENTS_DIR FX_PERF=1 HOME=" +
                           Quoted((folder_ / "home").string()) + " " + Environment() +
                           "ffmpeg -nostdin -v error -y" +
                           " -framerate " + std::to_string(kFps) + " -i " +
                           Quoted((folder_ / "sequence" / "frame_%02d.png").string()) +
                           " -vf frei0r=tesk_panedrop:0.3333333333333333 -autoscale 0" +
                           " -f rawvideo -pix_fmt rgba - >" + Quoted(out.string()) + "; }",
                       folder_ / "ffmpeg.log"));
  size_t bytes = 0;
  for (int i = 0; i < kFrames; ++i) bytes += size_t(SizeOfFrame(i).width) * SizeOfFrame(i).height * 4;
  EXPECT_EQ(fs::file_size(out), bytes);
  ExpectSameFrames(ReadRawFrames(out, kFrames, SizeOfFrame),
                   Expected((folder_ / "sequence").string(), "sequence"), "ffmpeg");
}

// GStreamer names the element after the filter and its properties after the parameters,
// lower-cased. A new size in the caps makes a new instance.
TEST_F(ClientsTest, GstLaunch) {
  const fs::path out = folder_ / "gstreamer.raw";
  ASSERT_TRUE(RunShell("GST_REGISTRY=" + Quoted((folder_ / "registry.bin").string()) + " " +
                           Environment() + "gst-launch-1.0 -q multifilesrc location=" +
                      Quoted((folder_ / "sequence" / "frame_%02d.png").string()) +
                      " index=0 stop-index=" + std::to_string(kFrames - 1) +
                      " caps=image/png,framerate=" + std::to_string(kFps) + "/1" +
                      " ! pngdec ! videoconvert ! video/x-raw,format=RGBA" +
                      " ! frei0r-filter-tesk-panedrop mode=0.3333333333333333" +
                      " ! filesink location=" + Quoted(out.string()),
                  folder_ / "gstreamer.log"));
  ExpectSameFrames(ReadRawFrames(out, kFrames, SizeOfFrame),
                   Expected((folder_ / "sequence").string(), "sequence"), "gst-launch");
}

// A render from frame 40 of an H.264 clip, as an editor's zone export or a seek starts
// one, against frames 40 to 49 of the full render: the panes follow the effect's time and
// parameters alone, so with Inertia 0 (the one part that rides the picture's earlier
// motion here) every frame must be the full render's.
TEST_F(ClientsTest, MeltFromFrame40GivesTheFullRendersFrames) {
  const Size size{160, 90};
  constexpr int kClipFps = 25, kFirst = 40, kCompared = 10;
  const fs::path clip = Clip(size, kClipFps, kFirst + kCompared);
  const fs::path profile = folder_ / "seek.profile";
  std::ofstream(profile) << "description=test\nframe_rate_num=" << kClipFps
                         << "\nframe_rate_den=1\nwidth=" << size.width << "\nheight=" << size.height
                         << "\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
                            "display_aspect_num=16\ndisplay_aspect_den=9\ncolorspace=709\n";
  const fs::path project = folder_ / "seek.mlt";
  std::ofstream(project) << "<?xml version=\"1.0\"?>\n<mlt>\n <producer id=\"clip\"><property name=\"resource\">"
                         << clip.string() << "</property></producer>\n"
                         << " <playlist id=\"track\"><entry producer=\"clip\" in=\"0\" out=\""
                         << kFirst + kCompared - 1 << "\"/></playlist>\n"
                         << " <tractor id=\"timeline\"><track producer=\"track\"/>\n"
                         << "  <filter mlt_service=\"frei0r.tesk_panedrop\"><property name=\"Mode\">"
                            "0.3333333333333333</property><property name=\"Inertia\">0</property></filter>\n"
                         << " </tractor>\n</mlt>\n";
  auto render = [&](const std::string& range, const std::string& name, int count) {
    const fs::path out = folder_ / (name + ".raw");
    const auto frames = [&] { return ReadRawFrames(out, count, [size](int) { return size; }); };
    // melt 7.12 now and then ends with success before its last frame (see Melt below).
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (attempt > 0 && frames().size() == size_t(count)) break;
      EXPECT_TRUE(RunShell(Environment() + "melt -silent -profile " + Quoted(profile.string()) +
                               " " + Quoted(project.string()) + range + " -consumer " +
                               Quoted("avformat:" + out.string()) +
                               " f=rawvideo vcodec=rawvideo pix_fmt=rgba mlt_image_format=rgba"
                               " real_time=-1 terminate_on_pause=1",
                           folder_ / (name + ".log")));
    }
    return frames();
  };
  const std::vector<Image> full = render("", "full", kFirst + kCompared);
  const std::vector<Image> fromFrame40 =
      render(" in=" + std::to_string(kFirst) + " out=" + std::to_string(kFirst + kCompared - 1),
             "from-40", kCompared);
  ASSERT_EQ(full.size(), size_t(kFirst + kCompared));
  ExpectSameFrames(fromFrame40, std::vector<Image>(full.begin() + kFirst, full.end()),
                   "melt-from-40", kFirst);
  EXPECT_GT(host::test::LargestDifference(full[kFirst], full[kFirst + kCompared - 1]), 1)
      << "the effect moves between the frames compared";
}

// MLT names the filter "frei0r." and the file name, and takes parameters by name. The
// frame size of a melt run is its profile's, so each size is a run of its own.
TEST_F(ClientsTest, Melt) {
  for (const Size size : {kFirstSize, kSecondSize}) {
    const std::string name = "melt-" + std::to_string(size.width);
    const fs::path profile = folder_ / (name + ".profile");
    // melt crashes on a profile without a description.
    std::ofstream(profile) << "description=test\nframe_rate_num=" << kFps << "\nframe_rate_den=1\nwidth="
                           << size.width << "\nheight=" << size.height
                           << "\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
                              "display_aspect_num=16\ndisplay_aspect_den=9\ncolorspace=709\n";
    const std::string picture = (folder_ / (size == kFirstSize ? "first.png" : "second.png")).string();
    const fs::path out = folder_ / (name + ".raw");
    const auto frames = [&] { return ReadRawFrames(out, kFrames, [size](int) { return size; }); };
    // melt 7.12 on a busy machine now and then ends with success before it has written
    // every frame, whatever the filter; such a run is made again, at most three times.
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (attempt > 0 && frames().size() == size_t(kFrames)) break;
      ASSERT_TRUE(RunShell(Environment() + "melt -silent -profile " + Quoted(profile.string()) +
                          " " + Quoted("pixbuf:" + picture) + " out=" + std::to_string(kFrames - 1) +
                          " -filter frei0r.tesk_panedrop Mode=0.3333333333333333" +
                          " -consumer " + Quoted("avformat:" + out.string()) +
                          " f=rawvideo vcodec=rawvideo pix_fmt=rgba mlt_image_format=rgba real_time=-1" +
                          " terminate_on_pause=1",
                      folder_ / (name + ".log")));
    }
    ExpectSameFrames(frames(), Expected(picture, name), name);
  }
}

}  // namespace
}  // namespace frei0r::test
