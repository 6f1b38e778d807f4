// The frei0r front's arithmetic, no GL: the client's time as the effect's, client values
// 0..1 as the effect's parameter values, and the order in which EGL devices are tried.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ClientCaller.h"
#include "ClientClock.h"
#include "DeviceOrder.h"
#include "ParameterMap.h"

namespace frei0r {
namespace {

// Each case feeds one clock a sequence of times, since the result for an unusable time depends on
// the steps before it. After 3.0, the unusable 1.8e10 gives 3 + 1/30 and -inf gives 3 + 2/30; the
// usable 4.0 is then taken as it is.
TEST(ClientClockTest, UsableTimesPassAndTheOthersMoveOnOneNominalFrame) {
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  const double frame = 1.0 / 30.0;
  struct Step {
    double time, secondsPerUnit, expected;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"seconds", {{0.0, 1.0, 0.0}, {0.04, 1.0, 0.04}, {10.5, 1.0, 10.5}}},
      {"milliseconds", {{0.0, 0.001, 0.0}, {40.0, 0.001, 0.04}, {1500.0, 0.001, 1.5}}},
      {"step back kept", {{5.0, 1.0, 5.0}, {2.0, 1.0, 2.0}, {-0.08, 1.0, -0.08}}},
      {"no time from the start", {{nan, 1.0, 0.0}, {nan, 1.0, frame}, {inf, 1.0, 2 * frame}}},
      {"ffmpeg without pts", {{-7.2e17, 0.001, 0.0}, {-7.2e17, 0.001, frame}}},
      {"beyond any clip", {{3.0, 1.0, 3.0}, {1.8e10, 1.0, 3.0 + frame}, {-inf, 1.0, 3.0 + 2 * frame},
                           {4.0, 1.0, 4.0}}},
  };
  for (const auto& c : cases) {
    // A fresh clock per case, so that no time carries over; a clock whose first time is unusable
    // starts at 0.
    ClientClock clock;
    for (const Step& step : c.steps)
      EXPECT_NEAR(clock.Next(step.time, step.secondsPerUnit), step.expected, 1e-12)
          << c.name << " at " << step.time;
  }
}

// ffmpeg 5.1 (libavfilter 8.44.100) lays rows out 16 pixels aligned; other versions and
// other clients are taken as packed, since a stride that is too long writes past a frame.
TEST(ClientCallerTest, RowsAreSixteenPixelAlignedOnlyWhereTheClientIsKnownToDoSo) {
  const unsigned ffmpeg51 = 8u << 16 | 44u << 8 | 100u;
  const struct {
    const char* what;
    ClientCaller caller;
    int width, rowLength;
  } cases[] = {
      {"ffmpeg 5.1 at 854", {true, ffmpeg51}, 854, 864},
      {"ffmpeg 5.1 at 640", {true, ffmpeg51}, 640, 640},
      {"ffmpeg 5.1 at 1", {true, ffmpeg51}, 1, 16},
      {"ffmpeg 5.0", {true, 8u << 16 | 24u << 8 | 100u}, 854, 854},
      {"ffmpeg 4.4", {true, 7u << 16 | 110u << 8 | 100u}, 854, 854},
      {"ffmpeg 6", {true, 9u << 16 | 3u << 8 | 100u}, 854, 854},
      {"libavfilter without its version", {true, 0}, 854, 854},
      {"MLT or GStreamer", {}, 854, 854},
  };
  for (const auto& c : cases) EXPECT_EQ(RowLength(c.caller, c.width), c.rowLength) << c.what;
}

// The versions are those of Debian's ffmpeg sources: up to 7.1 (libavfilter 10.5.100) the
// frei0r filter passes pts x time base x 1000, in 8.1.2 (11.14.102) and 9.0.2 (12.1.102)
// pts x time base. Versions between, and a libavfilter that gives no version, keep
// milliseconds, as the filter took every ffmpeg before.
TEST(ClientCallerTest, FfmpegGivesMillisecondsBeforeLibavfilter11Point14AndSecondsFromThere) {
  constexpr double kMilliseconds = 0.001, kSeconds = 1.0;
  const auto avfilter = [](unsigned major, unsigned minor, unsigned micro) {
    return ClientCaller{true, major << 16 | minor << 8 | micro};
  };
  const struct {
    const char* what;
    ClientCaller caller;
    double secondsPerUnit;
  } cases[] = {
      {"ffmpeg 4.4", avfilter(7, 110, 100), kMilliseconds},
      {"ffmpeg 5.1", avfilter(8, 44, 100), kMilliseconds},
      {"ffmpeg 6.1", avfilter(9, 12, 100), kMilliseconds},
      {"ffmpeg 7.1", avfilter(10, 5, 100), kMilliseconds},
      {"ffmpeg 8.0", avfilter(11, 4, 100), kMilliseconds},
      {"just below 11.14", avfilter(11, 13, 255), kMilliseconds},
      {"11.14.0", avfilter(11, 14, 0), kSeconds},
      {"ffmpeg 8.1", avfilter(11, 14, 102), kSeconds},
      {"ffmpeg 9.0", avfilter(12, 1, 102), kSeconds},
      {"a later major", avfilter(13, 0, 100), kSeconds},
      {"libavfilter without its version", {true, 0}, kMilliseconds},
      {"MLT or GStreamer", {}, kSeconds},
  };
  for (const auto& c : cases) EXPECT_EQ(SecondsPerUnit(c.caller), c.secondsPerUnit) << c.what;
}

// The reference points into the map that Effect() returns. A misspelt name throws, which fails the
// test instead of comparing against a wrong parameter.
const ClientParameter& Parameter(const std::string& name) {
  const ParameterMap& map = ParameterMap::Effect();
  for (int i = 0; i < map.Count(); ++i)
    if (map.At(i)->name == name) return *map.At(i);
  throw std::runtime_error("no parameter " + name);
}

TEST(ParameterMapTest, RangesMapLinearlyAndOptionsPickTheNearestLabel) {
  const struct {
    const char* name;
    double client;
    float effect;
  } cases[] = {
      {"Count", 0.0, 4.f},   {"Count", 0.5, 22.f},  {"Count", 1.0, 40.f},
      {"Rate", 1.0, 2.f},    {"Gravity", 0.5, 1.5f}, {"Motion_Decay", 1.0, 0.99f},
      {"Mode", 0.16, 0.f},   {"Mode", 0.17, 1.f},   {"Mode", 0.5, 2.f},  // round(1.5) = 2
      {"Mode", 1.0, 3.f},    {"Material", 1.0, 11.f}, {"Material", 0.0909, 1.f},
      {"Scope", 0.49, 0.f},  {"Scope", 0.5, 1.f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(Parameter(c.name).EffectValue(c.client), c.effect) << c.name << " " << c.client;
  EXPECT_EQ(ParameterMap::Effect().Count(), 30);
  // Count() is 30, so 30 is the first index past the end.
  EXPECT_EQ(ParameterMap::Effect().At(30), nullptr);
  EXPECT_EQ(ParameterMap::Effect().At(-1), nullptr);
}

TEST(ParameterMapTest, ClientValuesAreClampedAndNotANumberIsRefused) {
  EXPECT_EQ(UsableClientValue(0.3), 0.3);
  EXPECT_EQ(UsableClientValue(-0.5), 0.0);
  EXPECT_EQ(UsableClientValue(2.0), 1.0);
  EXPECT_EQ(UsableClientValue(std::numeric_limits<double>::infinity()), 1.0);
  // Not a number has no nearest bound to clamp to, so the result is empty, unlike infinity, which
  // becomes 1.
  EXPECT_FALSE(UsableClientValue(std::nan("")).has_value());
}

// A machine with a GPU lists it beside Mesa's software device, in either order; the
// variable puts the device it numbers first, and anything but a listed number is refused
// with one line, the order then as without it.
TEST(DeviceOrderTest, GpusFirstThenSoftwareAndTheRequestedDeviceBeforeAll) {
  const std::optional<std::string> unset;
  const struct {
    std::vector<bool> software;
    std::optional<std::string> requested;
    std::vector<int> order;
    bool notice;
  } cases[] = {
      {{true}, unset, {0}, false},                 // llvmpipe alone, as on this machine
      {{true, false}, unset, {1, 0}, false},       // the GPU listed after llvmpipe
      {{false, true, false}, unset, {0, 2, 1}, false},
      {{}, unset, {}, false},                      // no device platform
      {{false, true}, std::string("1"), {1, 0}, false},  // software asked for
      {{true, false, false}, std::string("2"), {2, 1, 0}, false},
      {{true}, std::string("0"), {0}, false},
      {{true}, std::string("7"), {0}, true},       // beyond the list
      {{true, false}, std::string("-1"), {1, 0}, true},
      {{true}, std::string(""), {0}, true},
      {{true}, std::string("0x1"), {0}, true},
      {{true}, std::string(" 0"), {0}, true},
      {{true}, std::string("99999999999999999999"), {0}, true},
      {{}, std::string("0"), {}, true},
  };
  for (const auto& c : cases) {
    const DeviceOrder order = OrderDevices(c.software, c.requested);
    const std::string name = c.requested ? "requested \"" + *c.requested + "\"" : "unset";
    EXPECT_EQ(order.devices, c.order) << name << ", " << c.software.size() << " devices";
    EXPECT_EQ(!order.notice.empty(), c.notice) << name << ": " << order.notice;
    if (c.notice) {
      EXPECT_NE(order.notice.find("TESK_PANEDROP_EGL_DEVICE=" + *c.requested), std::string::npos)
          << order.notice;
    }
  }
}

}  // namespace
}  // namespace frei0r
