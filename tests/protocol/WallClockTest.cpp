// Without FX_DEMO_CLOCK the shader clock counts seconds since the instance was made,
// whatever time the host sends.
#include <array>

#include "ProtocolSupport.h"

using namespace protocol_test;

TEST(WallClock, IgnoresTheHostTime) {
  auto plugin = LoadChecked(CLOCK_PROBE_PATH);
  host::Instance instance(*plugin, {8, 8});
  host::InputTexture input;
  input.Upload(Gradient({8, 8}));
  FloatTarget target({8, 8});
  float previous = 0.f;
  for (double hostTime : {1000.0, 2000.0, 10.0}) {
    instance.SetTime(hostTime);
    ASSERT_EQ(target.Process(*plugin, instance.Handle(), input), FF_SUCCESS);
    const std::array<float, 4> pixel = target.Pixel(0, 0);
    const float time = pixel[0] * 8.f, deltaTime = pixel[1] / 4.f;
    EXPECT_GT(time, previous);
    EXPECT_LT(time, 60.f) << "the clock took the host's time";
    EXPECT_NEAR(deltaTime, time - previous, 1e-5);
    previous = time;
  }
  input.Release();
  instance.Close();
}
