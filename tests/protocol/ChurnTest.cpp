// Instances made, used for a frame and deleted again, over and over at changing sizes and
// render scales, as hosts do when they rebuild layers. FX_CHURN_CYCLES sets a longer run.
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "ProtocolSupport.h"

using namespace protocol_test;

namespace {

int Cycles() {
  const char* text = std::getenv("FX_CHURN_CYCLES");
  return text ? std::max(1, std::atoi(text)) : 60;
}

}  // namespace

TEST(Churn, InstancesMadeRenderedAndDeletedAtChangingSizes) {
  auto plugin = LoadChecked(TESK_PANEDROP_PATH);
  std::mt19937 random(7);
  const char* const scales[] = {"Auto", "Full", "75%", "50%"};
  const int cycles = Cycles();
  host::InputTexture input;
  host::HostFramebuffer target;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    const host::Size size{uint32_t(16 + random() % 240), uint32_t(16 + random() % 240)};
    SCOPED_TRACE("cycle " + std::to_string(cycle) + ", " + std::to_string(size.width) + "x" +
                 std::to_string(size.height));
    host::Instance instance(*plugin, size);
    instance.Set("Render_Scale", scales[random() % 4]);
    input.Upload(Gradient(size), random() % 3);
    target.Resize(size);
    instance.Process(input, target);
    instance.Close();
  }
  input.Release();
  target.Release();
}
