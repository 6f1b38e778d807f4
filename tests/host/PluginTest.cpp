/*
 * Drives the plugin host in process: fixture plugins are loaded, their identity and parameters
 * read, assignments resolved, and frames rendered and compared with expected pictures. An Instance
 * is made from a loaded Plugin; a frame then goes through upload, time and beat, Process and
 * readback, in that order. Failures arrive as std::runtime_error, whose message the tests compare
 * as text.
 */
#include <GL/glew.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "Plugin.h"
#include "TestSupport.h"

namespace host {
namespace {

// Returns a fixed text when nothing is thrown, so a missing error shows up as a mismatch of
// strings. Only std::runtime_error is caught; other exceptions go on to the test framework.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "(no error)";
}

std::string MathLibraryPath() {
  Dl_info info{};
  // dladdr fills in the file that contains the address of cos. The cast is needed because std::cos
  // is overloaded, and it picks the double version.
  dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&std::cos)), &info);
  return info.dli_fname;
}

// Each test drives the fixture plugin with the state check after every call.
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Context();
    plugin_ = Plugin::Load(PASSTHROUGH_PLUGIN, true);
  }
  void TearDown() override {
    input_.Release();
    target_.Release();
  }

  // One frame of `picture` through `instance`, read back.
  Image Render(Instance& instance, const Image& picture, uint32_t pad = 0) {
    input_.Upload(picture, pad);
    // The target gets the picture's size without the padding, so the readback can be compared with
    // the picture directly.
    target_.Resize(picture.Dimensions());
    instance.SetTime(0.5);
    instance.SetBeat(120, 0.25f);
    instance.Process(input_, target_);
    return target_.Read();
  }

  float Value(Instance& instance, uint32_t index) {
    // The float comes back as its bit pattern in an integer, so the bits are copied, not
    // converted: 0.5 arrives as 0x3F000000, which a numeric conversion would turn into 1056964608.
    const uint32_t bits = plugin_->Call(FF_GET_PARAMETER, Number(index), instance.Handle()).UIntValue;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // Outlives the instances made from it: they are locals of the test bodies, while this member is
  // destroyed after TearDown.
  std::unique_ptr<Plugin> plugin_;
  InputTexture input_;
  HostFramebuffer target_;
};

TEST_F(PluginTest, ListsIdentityCapsAndParametersAsAHost) {
  const PluginIdentity& id = plugin_->Identity();
  EXPECT_EQ(id.id, "HPTH");
  EXPECT_EQ(id.name, "Host passthru");
  EXPECT_EQ(id.apiMajor, 2u);
  EXPECT_EQ(id.apiMinor, 1u);
  EXPECT_EQ(id.pluginMajor, 1u);
  EXPECT_EQ(id.pluginMinor, 3u);
  EXPECT_EQ(id.type, FF_EFFECT);
  EXPECT_TRUE(plugin_->Caps().setTime);
  EXPECT_EQ(plugin_->Caps().minimumInputs, 1u);
  EXPECT_EQ(plugin_->Caps().maximumInputs, 1u);
  EXPECT_FALSE(plugin_->Caps().topLeftTextures);

  const std::vector<ParameterInfo>& parameters = plugin_->Parameters();
  ASSERT_EQ(parameters.size(), 2u);
  EXPECT_EQ(parameters[0].name, "Gain");
  EXPECT_EQ(parameters[0].displayName, "Brightness");
  EXPECT_EQ(parameters[0].group, "Colour");
  EXPECT_EQ(parameters[0].type, FF_TYPE_STANDARD);
  EXPECT_EQ(parameters[0].defaultValue, 1.0f);
  EXPECT_EQ(parameters[0].range, std::make_pair(0.0f, 2.0f));
  EXPECT_EQ(parameters[1].name, "Look");
  EXPECT_EQ(parameters[1].group, "");
  EXPECT_EQ(parameters[1].type, FF_TYPE_OPTION);
  ASSERT_EQ(parameters[1].options.size(), 2u);
  EXPECT_EQ(parameters[1].options[1].label, "Swap");
  EXPECT_EQ(parameters[1].options[1].value, 1.0f);
}

TEST_F(PluginTest, ResolvesNamesLabelsAndNumbers) {
  struct Case {
    const char* assignment;
    uint32_t index;
    float value;
  } cases[] = {
      {"Gain=0.5", 0, 0.5f}, {"gain=2", 0, 2}, {"Brightness=1.5", 0, 1.5f},
      {"Look=Swap", 1, 1},   {"look=copy", 1, 0}, {"Look=1", 1, 1},
  };
  // The cases show that case does not matter, that the display name works like the name, and that
  // an option takes its label or its number.
  for (const Case& c : cases) {
    const ParameterSetting setting = plugin_->Resolve(c.assignment);
    EXPECT_EQ(setting.index, c.index) << c.assignment;
    EXPECT_EQ(setting.value, c.value) << c.assignment;
  }
  // Each text only has to occur somewhere in the message. An empty value and a missing equals sign
  // are separate errors.
  const std::pair<const char*, const char*> errors[] = {
      {"Nope=1", "the plugin has no parameter \"Nope\""},
      {"Look=Shatter", "parameter Look has no option \"Shatter\" (options: Copy, Swap)"},
      {"Look=7", "has no option \"7\""},
      {"Gain=abc", "parameter Gain needs a number, got \"abc\""},
      {"Gain=", "needs a number"},
      {"Gain", "NAME=VALUE"},
  };
  for (const auto& [assignment, message] : errors)
    EXPECT_NE(ErrorOf([&] { plugin_->Resolve(assignment); }).find(message), std::string::npos) << assignment;
}

TEST_F(PluginTest, FramesPassThroughWithParametersApplied) {
  Instance instance(*plugin_, {16, 8});
  const Image picture = test::DistinctPicture({16, 8});
  EXPECT_TRUE(test::SamePicture(Render(instance, picture), picture, 1, "passthrough"));

  instance.Set("Look", "Swap");
  instance.Set("Gain", "0.5");
  EXPECT_EQ(Value(instance, 0), 0.5f);
  EXPECT_EQ(Value(instance, 1), 1.0f);
  Image expected = picture;
  // Swap exchanges red and blue, and Gain 0.5 halves all four channels, alpha included: 200, 100,
  // 50, 255 becomes 25, 50, 100, 128.
  for (size_t i = 0; i < expected.rgba.size(); i += 4) {
    expected.rgba[i] = uint8_t(std::lround(picture.rgba[i + 2] * 0.5));
    expected.rgba[i + 1] = uint8_t(std::lround(picture.rgba[i + 1] * 0.5));
    expected.rgba[i + 2] = uint8_t(std::lround(picture.rgba[i] * 0.5));
    expected.rgba[i + 3] = uint8_t(std::lround(picture.rgba[i + 3] * 0.5));
  }
  EXPECT_TRUE(test::SamePicture(Render(instance, picture), expected, 1, "swapped-half"));
  // The instance is closed while its plugin is still initialised; Deinitialise comes last.
  instance.Close();
  plugin_->Deinitialise();
}

TEST_F(PluginTest, PaddedInputsAndResizedInstancesRenderThePicture) {
  Instance instance(*plugin_, {12, 6});
  const Image picture = test::DistinctPicture({12, 6});
  // Padding of 9 puts the 12x6 picture into a 21x15 texture, and none of the border may reach the
  // output.
  EXPECT_TRUE(test::SamePicture(Render(instance, picture, 9), picture, 1, "padded"));
  instance.Resize({7, 5});
  EXPECT_EQ(instance.Dimensions(), (Size{7, 5}));
  const Image smaller = test::DistinctPicture({7, 5});
  EXPECT_TRUE(test::SamePicture(Render(instance, smaller), smaller, 1, "resized"));
  instance.Close();
}

TEST_F(PluginTest, FailedInstantiationIsReported) {
  // The instance is built inside the lambda so that the exception from its constructor reaches
  // ErrorOf.
  EXPECT_EQ(ErrorOf([&] { Instance tooLarge(*plugin_, Size{5000, 8}); }), "FF_INSTANTIATE_GL failed");
}

TEST_F(PluginTest, StateCheckNamesTheCallThatLeftATextureBound) {
  auto leaky = Plugin::Load(LEAKY_PLUGIN, true);
  Instance instance(*leaky, {8, 4});
  input_.Upload(test::DistinctPicture({8, 4}));
  target_.Resize({8, 4});
  const std::string error = ErrorOf([&] { instance.Process(input_, target_); });
  // Searching backwards from position 0 can only match at the start, so a result of 0 means the
  // message begins with this text.
  EXPECT_EQ(error.rfind("after FF_PROCESS_OPENGL, texture unit 1 has GL_TEXTURE_2D bound", 0), 0u) << error;
  // The binding is GL state that outlasts the exception, so it is undone by hand before the next
  // plugin runs, and unit 0 is made active again.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);

  auto unchecked = Plugin::Load(LEAKY_PLUGIN, false);
  Instance quiet(*unchecked, {8, 4});
  EXPECT_NO_THROW(quiet.Process(input_, target_));
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

TEST(PluginLoading, RejectsLibrariesThatAreNotFFGLPlugins) {
  test::Context();
  EXPECT_EQ(ErrorOf([] { Plugin::Load(MathLibraryPath(), true); }), "not an FFGL plugin: " + MathLibraryPath());
  EXPECT_EQ(ErrorOf([] { Plugin::Load("/no/such/plugin.so", true); }), "cannot load /no/such/plugin.so: no such file");
}

}  // namespace
}  // namespace host
