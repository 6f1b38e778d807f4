// The engine's memory services seen from a host: the state pair updated four times per
// frame and the ring of past input frames, driven through host time.
#include <array>
#include <cmath>

#include "ProtocolSupport.h"

using namespace protocol_test;

namespace {

// One probe instance at 8 x 8. Frames are solid pictures whose red level names them.
class MemoryRun {
 public:
  explicit MemoryRun(const char* path) : plugin_(LoadChecked(path)), instance_(*plugin_, {8, 8}) {}
  ~MemoryRun() {
    input_.Release();
    instance_.Close();
  }

  void Frame(double hostTime, uint8_t red = 0) {
    host::Image image(8, 8);
    for (uint32_t i = 0; i < 64; ++i) image.rgba[i * 4] = red, image.rgba[i * 4 + 3] = 255;
    input_.Release();
    input_.Upload(image);
    instance_.SetTime(hostTime);
    ASSERT_EQ(target_.Process(*plugin_, instance_.Handle(), input_), FF_SUCCESS);
  }

  // The probe's layout: the bottom half shows the echoes by age, the top half the state,
  // the ages and the count.
  int EchoRed(int age) const { return int(std::lround(target_.Pixel(2 * age, 1)[0] * 255.f)); }
  std::array<float, 4> State() const { return target_.Pixel(0, 6); }
  std::array<float, 4> Ages() const { return target_.Pixel(2, 6); }
  float Count() const { return target_.Pixel(4, 6)[0]; }

 private:
  std::unique_ptr<host::Plugin> plugin_;
  host::Instance instance_;
  host::InputTexture input_;
  FloatTarget target_{{8, 8}};
};

// The state is stored in half floats: about three decimal digits.
constexpr float kHalf = 1e-4f;

}  // namespace

TEST(StateMemory, FourIterationsEachReadThePreviousOne) {
  MemoryRun run(MEMORY_PROBE_3_PATH);
  run.Frame(1.0);
  // 1, then 1*4+1, 5*4+2, 22*4+3: only the right order and chaining give 91.
  EXPECT_EQ(run.State()[0], 91.f);
  EXPECT_EQ(run.State()[1], 4.f);
  EXPECT_NEAR(run.State()[2], 1.f / 60.f, kHalf);
  run.Frame(1.05);
  EXPECT_EQ(run.State()[0], 91.f);
  EXPECT_EQ(run.State()[1], 8.f) << "the first iteration reads the last frame's result";
  EXPECT_NEAR(run.State()[2], 0.05f, kHalf);
}

TEST(StateMemory, RestartsAfterTimeJumps) {
  struct Case {
    const char* what;
    double next;
    float iterations, interval;
  };
  const Case cases[] = {
      {"two seconds ahead clears", 3.0, 4.f, 1.f / 60.f},
      {"back in time clears", 0.5, 4.f, 1.f / 60.f},
      {"one second ahead keeps, interval at most 1/15", 2.0, 8.f, 1.f / 15.f},
      {"standing still keeps, interval at least 1/240", 1.0, 8.f, 1.f / 240.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryRun run(MEMORY_PROBE_3_PATH);
    run.Frame(1.0);
    run.Frame(c.next);
    EXPECT_EQ(run.State()[1], c.iterations);
    EXPECT_NEAR(run.State()[2], c.interval, kHalf);
  }
}

TEST(EchoRing, ThreeSlotsAreReadNewestFirstTheOldestRepeated) {
  MemoryRun run(MEMORY_PROBE_3_PATH);
  // Host times are binary fractions so that the 0.1 s interval compares exactly.
  struct Step {
    double time;
    uint8_t red;
    std::array<int, 4> echoes;  // red levels of echoTex0..3
    std::array<float, 4> ages;
  };
  const Step steps[] = {
      {1.0, 10, {10, 10, 10, 10}, {0.f, 0.f, 0.f, 0.f}},           // forced: every slot
      {1.0625, 20, {10, 10, 10, 10}, {.0625f, .0625f, .0625f, .0625f}},  // too early
      {1.125, 30, {30, 10, 10, 10}, {0.f, .125f, .125f, .125f}},   // slot 0
      {1.25, 40, {40, 30, 10, 10}, {0.f, .125f, .25f, .25f}},      // slot 1
      {1.375, 50, {50, 40, 30, 30}, {0.f, .125f, .25f, .25f}},     // slot 2
      {1.375, 60, {50, 40, 30, 30}, {0.f, .125f, .25f, .25f}},     // time stands: nothing
      {1.5, 70, {70, 50, 40, 40}, {0.f, .125f, .25f, .25f}},       // slot 0 again
      {3.25, 80, {80, 80, 80, 80}, {0.f, 0.f, 0.f, 0.f}},          // 1.75 s pause: refill
      {3.0, 90, {90, 90, 90, 90}, {0.f, 0.f, 0.f, 0.f}},           // back in time: refill
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.time);
    run.Frame(step.time, step.red);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(run.EchoRed(i), step.echoes[i]) << "echoTex" << i;
      EXPECT_FLOAT_EQ(run.Ages()[i], step.ages[i]) << "echoAge " << i;
    }
    EXPECT_EQ(run.Count(), 3.f);
  }
}

TEST(EchoRing, OneSlotIsRewrittenByEveryCapture) {
  MemoryRun run(MEMORY_PROBE_1_PATH);
  run.Frame(1.0, 10);
  run.Frame(1.125, 20);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(run.EchoRed(i), 20);
  run.Frame(1.25, 30);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(run.EchoRed(i), 30);
  EXPECT_EQ(run.Count(), 1.f);
}
