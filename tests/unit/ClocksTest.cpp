// The frame's time rules on sequences of host times.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Clocks.h"

using fx::EchoRing;
using fx::FrameInterval;

// Each case feeds a fresh FrameInterval and checks only the interval after the last time. That is
// the step between the last two times, held between 1/240 and 1/15 s, or 1/60 s when there is no
// finite forward step: {1.0, 1.001} gives 1/240, {2.0, 1.0} gives 1/60.
TEST(FrameInterval, FollowsTheHostWithinLimits) {
  struct Case {
    const char* what;
    std::vector<double> hostTimes;
    float last;  // interval after the last time
  };
  const Case cases[] = {
      {"first frame", {5.0}, 1.f / 60.f},
      {"a host that never sends a time", {0.0, 0.0, 0.0}, 1.f / 60.f},
      {"an ordinary step", {1.0, 1.04}, 0.04f},
      {"a jump back", {2.0, 1.0}, 1.f / 60.f},
      {"a 2 s jump is held to 1/15", {1.0, 3.0}, 1.f / 15.f},
      {"a tiny step is raised to 1/240", {1.0, 1.001}, 1.f / 240.f},
      {"a time that is not a number", {1.0, NAN}, 1.f / 60.f},
      {"a step after a time that is not a number", {1.0, NAN, 2.0, 2.05}, 0.05f},
      {"an infinite time", {1.0, INFINITY, 2.0, 2.05}, 0.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameInterval interval;
    for (double t : c.hostTimes) interval.Update(t);
    // Allows 4 float steps, about 1.5e-8 at 0.05, so the subtraction must be done in double: 2.05
    // rounded to float is already off by 4.8e-8.
    EXPECT_FLOAT_EQ(interval.Seconds(), c.last);
  }
}

TEST(FrameInterval, RestartGivesTheDefaultOnce) {
  FrameInterval interval;
  interval.Update(1.0);
  interval.Update(1.02);
  interval.Restart();
  // The step from 1.02 would be 0.02, but Restart() makes this time count as a first one. It still
  // becomes the base for 1.06 below.
  interval.Update(1.04);
  EXPECT_FLOAT_EQ(interval.Seconds(), 1.f / 60.f);
  interval.Update(1.06);
  EXPECT_NEAR(interval.Seconds(), 0.02f, 1e-6f);
}

// A gap of exactly one second is playback, as from 1.0 to 2.0; 2.0 to 3.5 is a jump. After a jump
// the new time is the base, so 1.04 after 1.0 is ordinary although 2.04 came earlier.
TEST(SeekWatch, JumpsAreStepsBackAndGapsOverASecond) {
  struct Case {
    const char* what;
    std::vector<double> hostTimes;
    std::vector<bool> jumped;
  };
  const Case cases[] = {
      {"playback", {0.0, 0.04, 0.08}, {false, false, false}},
      {"a host that never sends a time", {0.0, 0.0, 0.0}, {false, false, false}},
      {"a step back", {2.0, 2.04, 1.0, 1.04}, {false, false, true, false}},
      {"a step back below zero", {0.0, -0.08}, {false, true}},
      {"ahead by a second, then by more", {1.0, 2.0, 3.5}, {false, false, true}},
      {"no time is no seek", {1.0, NAN, 1.04, INFINITY, 0.5}, {false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fx::SeekWatch watch;
    for (size_t i = 0; i < c.hostTimes.size(); ++i)
      EXPECT_EQ(watch.Jumped(c.hostTimes[i]), c.jumped[i]) << "at " << c.hostTimes[i];
  }
}

// All leaves the newest picture in the last slot, and each One moves it on by one, wrapping round.
// Ages count backwards from there and stop at the oldest slot: with 3 slots and one ordinary
// capture the newest is slot 0, then 2, then 1, and age 3 repeats 1.
TEST(EchoRing, SlotsByAge) {
  struct Case {
    int slots, ordinaryCaptures;
    std::vector<int> slotOfAge;  // echoTex0..3
  };
  const Case cases[] = {
      {3, 0, {2, 1, 0, 0}}, {3, 1, {0, 2, 1, 1}}, {3, 2, {1, 0, 2, 2}},
      {4, 1, {0, 3, 2, 1}}, {1, 0, {0, 0, 0, 0}}, {1, 3, {0, 0, 0, 0}},
      {2, 1, {0, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.slots << " slots, " << c.ordinaryCaptures);
    EchoRing ring(c.slots);
    ring.Captured(EchoRing::Capture::All, 1.0);
    for (int i = 0; i < c.ordinaryCaptures; ++i) ring.Captured(EchoRing::Capture::One, 2.0 + i);
    for (int age = 0; age < 4; ++age) EXPECT_EQ(ring.SlotOfAge(age), c.slotOfAge[age]);
  }
}
