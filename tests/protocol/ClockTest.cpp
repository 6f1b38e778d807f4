// The shader clocks as an effect sees them, read back exactly from a float target.
// This program runs with FX_DEMO_CLOCK set, so `time` follows the host's time.
#include <array>
#include <vector>

#include "ProtocolSupport.h"

using namespace protocol_test;

namespace {

struct Clocks {
  float time, deltaTime, beatClock;
};

// Renders one frame per step with the given host time and bar phase.
std::vector<Clocks> RenderClocks(const std::vector<std::pair<double, float>>& steps) {
  auto plugin = LoadChecked(CLOCK_PROBE_PATH);
  host::Instance instance(*plugin, {8, 8});
  host::InputTexture input;
  input.Upload(Gradient({8, 8}));
  FloatTarget target({8, 8});
  std::vector<Clocks> seen;
  for (auto [hostTime, barPhase] : steps) {
    instance.SetTime(hostTime);
    instance.SetBeat(120.f, barPhase);
    EXPECT_EQ(target.Process(*plugin, instance.Handle(), input), FF_SUCCESS);
    const std::array<float, 4> pixel = target.Pixel(4, 4);
    seen.push_back({pixel[0] * 8.f, pixel[1] / 4.f, pixel[2] * 4.f});
  }
  input.Release();
  instance.Close();
  return seen;
}

TEST(HostClock, TimeFollowsTheHostAndStepsAreLimited) {
  struct Case {
    const char* what;
    std::vector<double> hostTimes;
    std::vector<float> times, deltaTimes;  // from the second frame on
  };
  const std::vector<Case> cases = {
      {"standing still", {5.0, 5.0, 5.0}, {5.f, 5.f}, {0.f, 0.f}},
      {"a second forward gives at most 0.25", {10.0, 11.0}, {11.f}, {0.25f}},
      {"a small step forward", {10.0, 10.1}, {10.1f}, {0.1f}},
      {"a step back gives 0", {10.0, 9.5}, {9.5f}, {0.f}},
      {"wraps at 4096 seconds", {4100.0, 4100.5}, {4.5f}, {0.25f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<double, float>> steps;
    for (double t : c.hostTimes) steps.push_back({t, 0.f});
    const std::vector<Clocks> seen = RenderClocks(steps);
    for (size_t i = 1; i < seen.size(); ++i) {
      // The probe writes time / 8 into a 32-bit float target: exact to float precision.
      EXPECT_NEAR(seen[i].time, c.times[i - 1], 1e-5);
      EXPECT_NEAR(seen[i].deltaTime, c.deltaTimes[i - 1], 1e-5);
    }
  }
  EXPECT_NEAR(RenderClocks({{4100.0, 0.f}})[0].time, 4.f, 1e-5);
}

TEST(BarClock, CountsABarWhenThePhaseWraps) {
  struct Case {
    const char* what;
    std::vector<float> phases;
    std::vector<float> beatClocks;
  };
  const std::vector<Case> cases = {
      {"phase wraps: one bar more", {0.9f, 0.1f}, {0.9f, 1.1f}},
      {"small step back: no bar", {0.5f, 0.2f}, {0.5f, 0.2f}},
      {"two wraps", {0.8f, 0.1f, 0.7f, 0.05f}, {0.8f, 1.1f, 1.7f, 2.05f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<double, float>> steps;
    for (float phase : c.phases) steps.push_back({1.0, phase});
    const std::vector<Clocks> seen = RenderClocks(steps);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i].beatClock, c.beatClocks[i], 1e-5);
  }
}

}  // namespace
