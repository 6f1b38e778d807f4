// Host mistakes with GL contexts: an instance asked for before any context is current, a
// frame sent while another context is current, an instance deleted from another context.
// None may leave the plugin dead, write where it was not asked to, or leave objects
// behind in the instance's own context. The shader clock follows the host time here
// (FX_DEMO_CLOCK), so two instances given the same frames draw the same pictures.
#include <GL/glew.h>

#include <memory>
#include <vector>

#include "ProtocolSupport.h"

using namespace protocol_test;

namespace {

constexpr host::Size kSize{64, 36};

// A frame of `instance` at `hostTime` from `input` into `target`, which is read back.
std::vector<float> Frame(host::Plugin& plugin, host::Instance& instance, double hostTime,
                         const host::InputTexture& input, FloatTarget& target) {
  instance.SetTime(hostTime);
  EXPECT_EQ(target.Process(plugin, instance.Handle(), input), FF_SUCCESS);
  return target.Pixels();
}

// At Mix 0, with the inertial lag off, a working instance gives its input back, within
// one 8-bit step of filtering.
void ExpectPassThrough(host::Instance& instance) {
  const host::Image picture = Gradient(kSize);
  host::InputTexture input;
  input.Upload(picture);
  host::HostFramebuffer target;
  target.Resize(kSize);
  instance.Set("Mix", "0");
  instance.Set("Inertia", "0");
  instance.Process(input, target);
  const host::Image output = target.Read();
  input.Release();
  target.Release();
  ASSERT_EQ(output.rgba.size(), picture.rgba.size());
  for (size_t i = 0; i < picture.rgba.size(); ++i)
    ASSERT_NEAR(output.rgba[i], picture.rgba[i], 1) << "byte " << i;
}

TEST(ContextMistakes, InstanceAskedForWithoutAContextIsRefusedAndTheNextOnesWork) {
  auto plugin = LoadChecked(LIBRARY_PATH(TESK_PANEDROP_PATH));
  const std::set<std::string> hostsOwn = LiveObjects();
  host::GLContext::ReleaseCurrent();
  FFGLViewportStruct viewport{0, 0, kSize.width, kSize.height};
  const FFMixed refused = plugin->Library().Call(FF_INSTANTIATE_GL, Pointer(&viewport), nullptr);
  EXPECT_EQ(refused.UIntValue, FF_FAIL);
  MainContext();
  EXPECT_EQ(LiveObjects(), hostsOwn);

  host::Instance first(*plugin, kSize);
  ExpectPassThrough(first);
  auto second = host::GLContext::Create();
  host::Instance inSecond(*plugin, kSize);
  ExpectPassThrough(inSecond);
  inSecond.Close();
  MainContext();
  first.Close();
}

TEST(ContextMistakes, FrameFromAnotherContextIsRefusedWithoutATrace) {
  auto plugin = LoadChecked(LIBRARY_PATH(TESK_PANEDROP_PATH));
  host::InputTexture input;
  input.Upload(Gradient(kSize));
  FloatTarget target(kSize);
  host::Instance moved(*plugin, kSize), clean(*plugin, kSize);
  Frame(*plugin, moved, 1.0, input, target);
  Frame(*plugin, clean, 1.0, input, target);

  {
    auto other = host::GLContext::Create();
    host::InputTexture othersInput;
    othersInput.Upload(Gradient(kSize));
    FloatTarget othersTarget(kSize);
    othersTarget.Fill({0.25f, 0.5f, 0.125f, 0.75f});
    const std::vector<float> before = othersTarget.Pixels();
    moved.SetTime(1.25);
    EXPECT_EQ(othersTarget.Process(*plugin, moved.Handle(), othersInput, {8, 4, 32, 16}),
              FF_FAIL);
    EXPECT_EQ(othersTarget.Pixels(), before) << "the other context's framebuffer was drawn into";
    othersInput.Release();
  }
  MainContext();
  const std::vector<float> afterTheMistake = Frame(*plugin, moved, 1.5, input, target);
  EXPECT_EQ(afterTheMistake, Frame(*plugin, clean, 1.5, input, target))
      << "the instance's next frame in its own context differs from a clean instance's";
  moved.Close();
  clean.Close();
  input.Release();
}

// What an instance deleted from another context could not delete there is deleted the
// next time the plugin runs in the instance's own context: at another instance's frame,
// or when the last instance there is deleted.
TEST(ContextMistakes, InstanceDeletedFromAnotherContextIsReleasedInItsOwn) {
  auto plugin = LoadChecked(LIBRARY_PATH(TESK_PANEDROP_PATH));
  host::InputTexture input;
  input.Upload(Gradient(kSize));
  FloatTarget target(kSize);
  const std::set<std::string> hostsOwn = LiveObjects();
  for (bool frameFirst : {true, false}) {
    SCOPED_TRACE(frameFirst ? "a frame of the other instance" : "the other instance deleted");
    auto staying = std::make_unique<host::Instance>(*plugin, kSize);
    Frame(*plugin, *staying, 1.0, input, target);
    const std::set<std::string> withStaying = LiveObjects();
    auto leaving = std::make_unique<host::Instance>(*plugin, kSize);
    Frame(*plugin, *leaving, 1.0, input, target);
    ASSERT_NE(LiveObjects(), withStaying);
    {
      auto other = host::GLContext::Create();
      const std::set<std::string> othersOwn = LiveObjects();
      leaving->Close();
      EXPECT_EQ(LiveObjects(), othersOwn);
    }
    MainContext();
    if (frameFirst) {
      Frame(*plugin, *staying, 1.5, input, target);
      EXPECT_EQ(LiveObjects(), withStaying);
    }
    staying->Close();
    EXPECT_EQ(LiveObjects(), hostsOwn);
  }
  input.Release();
}

}  // namespace
