// Parameters that move during a render (--set NAME=A..B, --key), and the host's tempo
// (--bpm), through ffgl-render and the recording fixture, which logs every time, beat,
// parameter value and frame it receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "RunCommand.h"
#include "TestSupport.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using test::Quoted;
using test::Result;
using test::RunCommand;

// The fixture's parameters: Gain (range 0..2) and Look (options "Copy" = 0, "Swap" = 1).
constexpr uint32_t kGain = 0, kLook = 1;

using Sets = std::vector<std::pair<uint32_t, float>>;  // FF_SET_PARAMETER calls: index, value

// What the host sent before one FF_PROCESS_OPENGL.
struct FrameCalls {
  double time = -1;
  float bpm = 0, phase = -1;
  Sets sets;
};

std::vector<FrameCalls> ReadCalls(const std::string& path) {
  std::vector<FrameCalls> frames(1);
  std::ifstream log(path);
  for (std::string line; std::getline(log, line);) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    FrameCalls& frame = frames.back();
    if (what == "time") words >> frame.time;
    else if (what == "beat") words >> frame.bpm >> frame.phase;
    else if (what == "set") {
      std::pair<uint32_t, float> set;
      words >> set.first >> set.second;
      frame.sets.push_back(set);
    } else if (what == "frame") frames.emplace_back();
  }
  frames.pop_back();  // calls after the last frame
  return frames;
}

std::string Describe(Sets sets) {
  std::ostringstream text;
  for (const auto& [index, value] : sets) text << (index == kGain ? " Gain=" : " Look=") << value;
  return sets.empty() ? " nothing" : text.str();
}

struct Recorded {
  std::vector<FrameCalls> frames;
  Result result;
};

// The log lives in a folder of the running test's own, emptied first.
Recorded Render(const std::string& arguments) {
  const std::string log =
      test::OutputFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/calls.log";
  Recorded run;
  run.result = RunCommand("render " + Quoted(RECORDER_PLUGIN) + " --check-state " + arguments,
                          "HOST_FIXTURE_LOG=" + Quoted(log));
  run.frames = ReadCalls(log);
  return run;
}

// Each case: the values the fixture must receive before each frame, worked out by hand
// from the arguments (host time = frame / fps; nothing is sent when a value stands still).
TEST(ParameterTracks, SendsEachFramesValuesOnlyWhenTheyChange) {
  const std::string inputs = test::OutputFolder("tracks-inputs");
  WritePng(test::DistinctPicture({6, 4}), inputs + "/a.png");
  WritePng(test::DistinctPicture({10, 6}), inputs + "/b.png");
  struct Case {
    const char* name;
    std::string arguments;
    double bpm;
    std::vector<Sets> expected;  // per frame
  } cases[] = {
      // Gain ramps 0 .. 2 over frames 0 .. 4; Look holds its first key (Swap) until it
      // switches back at 0.35 s, which frame 4 (0.4 s) is the first to reach.
      {"ramp and option keys", "--size 8x4 --frames 5 --fps 10 --set Gain=0..2 --key Look=0.2:Swap,0.35:Copy", 120,
       {{{kGain, 0}, {kLook, 1}}, {{kGain, 0.5f}}, {{kGain, 1}}, {{kGain, 1.5f}}, {{kGain, 2}, {kLook, 0}}}},
      // Gain holds 0.5 until its first key at 1 s, rises to 1.5 at 2 s and holds; Look is
      // sent once; every beat carries the tempo.
      {"range keys, a fixed value and another tempo",
       "--size 8x4 --frames 8 --fps 2 --bpm 90 --key Gain=1:0.5,2:1.5 --set Look=Swap", 90,
       {{{kGain, 0.5f}, {kLook, 1}}, {}, {}, {{kGain, 1}}, {{kGain, 1.5f}}, {}, {}, {}}},
      // Two keys at 1 s make a jump; the later one counts from 1 s on.
      {"keys at the same time", "--size 8x4 --frames 4 --fps 2 --key Gain=0:0,1:1,1:0.25,2:0.25", 120,
       {{{kGain, 0}}, {{kGain, 0.5f}}, {{kGain, 0.25f}}, {}}},
      // Every size change makes a new instance, which gets every value again.
      {"new instances", "--input " + Quoted(inputs) + " --frames 3 --recreate-on-resize --set Look=Swap --set Gain=0..1",
       120, {{{kGain, 0}, {kLook, 1}}, {{kGain, 0.5f}, {kLook, 1}}, {{kGain, 1}, {kLook, 1}}}},
      {"resized instance", "--input " + Quoted(inputs) + " --frames 3 --set Look=Swap --set Gain=0..1", 120,
       {{{kGain, 0}, {kLook, 1}}, {{kGain, 0.5f}}, {{kGain, 1}}}},
  };
  for (const Case& c : cases) {
    const Recorded run = Render(c.arguments);
    ASSERT_EQ(run.result.exitCode, 0) << c.name << ": " << run.result.err;
    ASSERT_EQ(run.frames.size(), c.expected.size()) << c.name;
    for (size_t frame = 0; frame < c.expected.size(); ++frame) {
      const FrameCalls& got = run.frames[frame];
      EXPECT_EQ(got.bpm, float(c.bpm)) << c.name << ", frame " << frame;
      Sets sets = got.sets, expected = c.expected[frame];
      std::sort(sets.begin(), sets.end());
      std::sort(expected.begin(), expected.end());
      bool same = sets.size() == expected.size();
      for (size_t i = 0; same && i < sets.size(); ++i)
        same = sets[i].first == expected[i].first && std::abs(sets[i].second - expected[i].second) < 1e-6f;
      EXPECT_TRUE(same) << c.name << ", frame " << frame << ": sent" << Describe(got.sets) << ", expected"
                        << Describe(c.expected[frame]);
    }
  }
}

// At 90 bpm a 4/4 bar lasts 240 / 90 = 2.67 s: 2 s into it is 0.75, and 3 s is past
// the first bar, 0.125 into the second.
TEST(ParameterTracks, BarPhaseFollowsTheTempo) {
  const Recorded run = Render("--size 8x4 --frames 7 --fps 1 --bpm 90");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  const float expected[] = {0, 0.375f, 0.75f, 0.125f, 0.5f, 0.875f, 0.25f};
  ASSERT_EQ(run.frames.size(), std::size(expected));
  for (size_t frame = 0; frame < std::size(expected); ++frame)
    EXPECT_NEAR(run.frames[frame].phase, expected[frame], 1e-6) << "frame " << frame;
}

// Bad input: one line on stderr, a non-zero exit, and not a single frame rendered.
TEST(ParameterTracks, BadInputStopsBeforeAnyFrame) {
  struct Case {
    std::string arguments;
    int exitCode;
    std::string expected;
  } cases[] = {
      {"--set Nope=0..1", 1, "the plugin has no parameter \"Nope\""},
      {"--key Nope=0:1", 1, "the plugin has no parameter \"Nope\""},
      {"--set Gain=0..", 1, "a ramp must look like NAME=A..B, got \"Gain=0..\""},
      {"--set Gain=0..1..2", 1, "a ramp must look like NAME=A..B, got \"Gain=0..1..2\""},
      {"--set Gain=0..lots", 1, "parameter Gain needs a number, got \"lots\""},
      {"--set Look=0..1", 1, "parameter Look has no range for a ramp (switch it with --key)"},
      {"--key Gain=1", 1, "a key must look like T:V (seconds:value), got \"1\""},
      {"--key Gain=0:1,", 1, "a key must look like T:V (seconds:value), got \"\""},
      {"--key Gain=", 1, "a key must look like T:V (seconds:value), got \"\""},
      {"--key Gain=soon:1", 1, "a key's time must be a number of seconds, got \"soon\""},
      {"--key Gain=0:0,2:1,1:0", 1, "keys of Gain must be in time order: 1 comes after 2"},
      {"--key Gain=0:lots", 1, "parameter Gain needs a number, got \"lots\""},
      {"--key 'Look=0:Copy,1:Blur'", 1, "parameter Look has no option \"Blur\" (options: Copy, Swap)"},
      {"--set Gain=1 --key Gain=0:1", 1, "parameter Gain is given more than once"},
      {"--bpm 0", 1, "--bpm must be a number of beats per minute above 0"},
      {"--bpm -90", 1, "--bpm must be a number of beats per minute above 0"},
      {"--bpm inf", 1, "--bpm must be a number of beats per minute above 0"},
      {"--bpm nan", 1, "--bpm must be a number of beats per minute above 0"},
      {"--bpm fast", 2, "--bpm"},
  };
  for (const Case& c : cases) {
    const Recorded run = Render("--size 8x4 --frames 3 " + c.arguments);
    EXPECT_EQ(run.result.exitCode, c.exitCode) << c.arguments << ": " << run.result.err;
    EXPECT_EQ(run.result.err.rfind("ffgl-render: ", 0), 0u) << c.arguments << ": " << run.result.err;
    EXPECT_NE(run.result.err.find(c.expected), std::string::npos) << c.arguments << ": " << run.result.err;
    EXPECT_EQ(std::count(run.result.err.begin(), run.result.err.end(), '\n'), 1) << c.arguments << ": "
                                                                                 << run.result.err;
    EXPECT_TRUE(run.frames.empty()) << c.arguments << ": " << run.frames.size() << " frames rendered";
  }
}

}  // namespace
}  // namespace host
