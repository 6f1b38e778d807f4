// The built Tesk PaneDrop library as a host sees it: identity, capabilities, the
// parameter table, instances in one and two contexts, program sharing, and every bad
// call a host can make. All through plugMain, with the context check after each call.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "ProtocolSupport.h"

using namespace protocol_test;

namespace {

// The tests that call this keep the returned pointer in their first local, so the plugin is
// destroyed after the instances declared below it.
std::unique_ptr<host::Plugin> LoadPaneDrop() {
  return LoadChecked(LIBRARY_PATH(TESK_PANEDROP_PATH));
}

// Identity() gives the host's reading of the plugin's record, and the direct FF_GET_INFO call
// further down looks at the raw bytes behind it.
TEST(PaneDropPlugin, IdentityAndCapabilities) {
  auto plugin = LoadPaneDrop();
  const host::PluginIdentity& id = plugin->Identity();
  EXPECT_EQ(id.id, "Q7P2");
  EXPECT_EQ(id.name, "Tesk PaneDrop");
  EXPECT_EQ(id.apiMajor, 2u);
  EXPECT_EQ(id.apiMinor, 1u);
  EXPECT_EQ(id.pluginMajor, 1u);
  EXPECT_EQ(id.pluginMinor, 0u);
  EXPECT_EQ(id.type, FF_EFFECT);
  EXPECT_EQ(id.description, "");

  // The 16-byte name field holds the name and zeros behind it.
  auto* info = static_cast<const PluginInfoStruct*>(plugin->Call(FF_GET_INFO, Number(0)).PointerValue);
  // An ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(info, nullptr);
  // The name has 13 characters and the literal adds three zeros, which makes the 16 bytes
  // compared. memcmp goes on past the first zero, where a string comparison would stop and miss
  // leftovers in the padding.
  EXPECT_EQ(std::memcmp(info->PluginName, "Tesk PaneDrop\0\0\0", 16), 0);

  // Minimum and maximum input frames are both 1, so the effect takes exactly one input. Capability
  // 99 has to be answered with 0, not with FF_FAIL.
  struct Cap { uint32_t capability, answer; };
  for (Cap cap : std::vector<Cap>{{FF_CAP_SET_TIME, 1}, {FF_CAP_MINIMUM_INPUT_FRAMES, 1},
                                  {FF_CAP_MAXIMUM_INPUT_FRAMES, 1},
                                  {FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION, 0}, {0, 0}, {99, 0}})
    EXPECT_EQ(plugin->Call(FF_GET_PLUGIN_CAPS, Number(cap.capability)).UIntValue, cap.answer)
        << "capability " << cap.capability;
}

// One row of the expected table. Empty labels mark a range parameter, and only then are min and
// max compared; option rows leave both at 0.
struct ExpectedParam {
  const char* name;
  const char* display;
  float defaultValue;
  float min, max;                   // range parameters
  std::vector<const char*> labels;  // option parameters
};

// The order matters because a host addresses parameters by position. Other tests here use the same
// positions as bare numbers: 0 is Mode, 2 is Count, 23 is Material, 29 is Render_Scale and 30 is
// the first index past the end. A parameter inserted in the middle shifts all of those after it.
TEST(PaneDropPlugin, ListsTheThirtyParametersInOrder) {
  const std::vector<ExpectedParam> expected = {
      {"Mode", "Mode", 0, 0, 0, {"Falling Mirrors", "Shatter", "Slices H", "Slices V"}},
      {"Content", "Content", 0, 0, 0, {"Whole Source", "Piece of Source"}},
      {"Count", "Count", 20, 4, 40, {}},
      {"Size", "Size", 0.22f, 0.05f, 0.6f, {}},
      {"Rate", "Rate", 0.35f, 0.05f, 2, {}},
      {"Gravity", "Gravity", 1, 0, 3, {}},
      {"Spin", "Spin", 1, 0, 3, {}},
      {"Tilt_3D", "Tilt 3D", 0.7f, 0, 1, {}},
      {"Glass", "Glass", 0.7f, 0, 1, {}},
      {"Tint", "Tint", 0.25f, 0, 1, {}},
      {"Floor", "Floor", 1, 0, 1, {}},
      {"Shadow", "Shadow", 0.6f, 0, 1, {}},
      {"Frost", "Frost", 0.35f, 0, 1, {}},
      {"Thickness", "Thickness", 0.5f, 0, 1, {}},
      {"Volume_3D", "Volume 3D", 0, 0, 1, {}},
      {"Mix", "Mix", 1, 0, 1, {}},
      {"Motion_Mode", "Motion Mode", 0, 0, 0, {"No Motion", "Motion"}},
      {"Motion", "Motion", 1, 0, 1, {}},
      {"Motion_Sens", "Motion Sens", 0.6f, 0, 1, {}},
      {"Motion_Decay", "Motion Decay", 0.92f, 0, 0.99f, {}},
      {"Debris", "Debris", 0.35f, 0, 1, {}},
      {"Collide", "Collide", 1, 0, 1, {}},
      {"Ground", "Ground", 1, 0, 1, {}},
      {"Material", "Material", 0, 0, 0,
       {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire",
        "Light", "Sparks", "Sand Dust", "Digital"}},
      {"Edge_Smooth", "Edge Smooth", 0.8f, 0, 1, {}},
      {"Inertia", "Inertia", 1, 0, 2, {}},
      {"Scope", "Scope", 0, 0, 0, {"Full Frame", "Person"}},
      {"Mask_Source", "Mask Source", 0, 0, 0, {"Alpha (TeskAlpha)", "Luma Key"}},
      {"Luma_Key", "Luma Key", 0.12f, 0, 1, {}},
      {"Render_Scale", "Render Scale", 0, 0, 0, {"Auto", "Full", "75%", "50%"}},
  };
  auto plugin = LoadPaneDrop();
  const auto& params = plugin->Parameters();
  // Stops the test on a wrong count, since the loop below runs to the expected size and would
  // index past a shorter list.
  ASSERT_EQ(params.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    const host::ParameterInfo& param = params[i];
    EXPECT_EQ(param.name, expected[i].name);
    EXPECT_EQ(param.displayName, expected[i].display);
    EXPECT_FLOAT_EQ(param.defaultValue, expected[i].defaultValue);
    const bool isOption = !expected[i].labels.empty();
    EXPECT_EQ(param.type, isOption ? FF_TYPE_OPTION : FF_TYPE_STANDARD);
    // Positions 16 to 19, Motion_Mode to Motion_Decay, form the group "Motion"; the other
    // parameters must report an empty group name.
    EXPECT_EQ(param.group, std::string(i >= 16 && i <= 19 ? "Motion" : ""));
    if (isOption) {
      // The inner loop is bounded by the plugin's own option count, so a longer list than expected
      // has to end the test before labels[k] is read.
      ASSERT_EQ(param.options.size(), expected[i].labels.size());
      for (size_t k = 0; k < param.options.size(); ++k) {
        EXPECT_EQ(param.options[k].label, expected[i].labels[k]);
        // An option's value is its position as a float: "Shatter", the second label of Mode, is 1.
        // These are the numbers a host sends back to select it.
        EXPECT_EQ(param.options[k].value, float(k));
      }
    } else {
      // Guards the two reads through the optional below, which are undefined when it is empty.
      ASSERT_TRUE(param.range.has_value());
      EXPECT_FLOAT_EQ(param.range->first, expected[i].min);
      EXPECT_FLOAT_EQ(param.range->second, expected[i].max);
    }
  }
}

TEST(PaneDropPlugin, ParameterValuesAsTheHostSetsThem) {
  auto plugin = LoadPaneDrop();
  host::Instance instance(*plugin, {64, 36});
  // The record carries a float's bits in its integer field. memcpy keeps the bits; a plain
  // assignment would convert 20.4 to the integer 20. The get lambda turns the answer back with
  // AsFloat.
  auto set = [&](uint32_t index, float value) {
    SetParameterStruct record{index, {}};
    std::memcpy(&record.NewParameterValue.UIntValue, &value, sizeof value);
    return plugin->Call(FF_SET_PARAMETER, Pointer(&record), instance.Handle()).UIntValue;
  };
  auto get = [&](uint32_t index) {
    return AsFloat(plugin->Call(FF_GET_PARAMETER, Number(index), instance.Handle()));
  };
  auto display = [&](uint32_t index) {
    auto* text = static_cast<const char*>(
        plugin->Call(FF_GET_PARAMETER_DISPLAY, Number(index), instance.Handle()).PointerValue);
    // Building a std::string from a null pointer is undefined, so a null answer becomes visible
    // text that fails the comparison.
    return std::string(text ? text : "(null)");
  };

  struct Case { uint32_t index; float sent, stored; const char* shown; };
  // The cases run in order on one instance. Mode has four labels, so 3 is the last valid value and
  // 4 the first beyond it. The 4 is sent while 3 is stored, so a set that merely kept the old
  // value would read back 3 instead of 0. NAN must be replaced too, yet each of these calls still
  // reports success.
  for (Case c : std::vector<Case>{
           {2, 20.4f, 20.4f, nullptr},  // range values are kept as sent
           {0, 1.f, 1.f, "Shatter"},
           {0, 3.f, 3.f, "Slices V"},
           {0, 4.f, 0.f, "Falling Mirrors"},  // past the last label: the first
           {0, -1.f, 0.f, "Falling Mirrors"},
           {0, NAN, 0.f, "Falling Mirrors"},
           {29, 3.f, 3.f, "50%"},
       }) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(set(c.index, c.sent), FF_SUCCESS);
    EXPECT_FLOAT_EQ(get(c.index), c.stored);
    // A null entry means the display text is not checked, as for the range value.
    if (c.shown) {
      EXPECT_EQ(display(c.index), c.shown);
    }
  }
  instance.Close();
}

// Renders one frame of `instance` from `input` and returns the picture.
host::Image RenderOnce(host::Instance& instance, const host::Image& input) {
  // The texture and the framebuffer are made and released in whichever context is current, so the
  // caller must have the instance's context current.
  host::InputTexture texture;
  texture.Upload(input);
  host::HostFramebuffer target;
  // The target takes the input's size, so the output has one byte for each input byte and the two
  // can be compared by index.
  target.Resize(input.Dimensions());
  instance.Process(texture, target);
  // The pixels are copied out before the target is released.
  host::Image output = target.Read();
  texture.Release();
  target.Release();
  return output;
}

// At Mix 0, with the inertial lag off, the output is the input, within one 8-bit step
// of filtering.
void ExpectPassThrough(host::Instance& instance, const host::Image& input) {
  // Both settings stay on the instance after this returns, so later frames from it pass the input
  // through as well.
  instance.Set("Mix", "0");
  instance.Set("Inertia", "0");
  const host::Image output = RenderOnce(instance, input);
  // Protects the indexing below. A failed ASSERT returns from this helper only, and the calling
  // test carries on with its next line.
  ASSERT_EQ(output.rgba.size(), input.rgba.size());
  for (size_t i = 0; i < input.rgba.size(); ++i)
    ASSERT_NEAR(output.rgba[i], input.rgba[i], 1) << "byte " << i;
}

TEST(PaneDropPlugin, InstancesRenderInOneAndInTwoContexts) {
  auto plugin = LoadPaneDrop();
  const host::Image input = Gradient({64, 36});
  {
    // Both instances are alive before either renders, so each draws with the other's objects
    // present in the same context.
    host::Instance first(*plugin, {64, 36});
    host::Instance second(*plugin, {64, 36});
    ExpectPassThrough(first, input);
    ExpectPassThrough(second, input);
    first.Close();
    second.Close();
  }
  // No MakeCurrent follows, so the instance below relies on Create leaving the new context
  // current.
  auto other = host::GLContext::Create();
  {
    host::Instance inOther(*plugin, {64, 36});
    ExpectPassThrough(inOther, input);
    inOther.Close();
  }
  // Goes back to the main context before `other` is destroyed at the end of the test.
  MainContext();
}

// A host may delete an instance while another of its contexts is current, as when the
// instance's own context is already gone. The names the instance holds then mean other
// objects (the same numbers come first in every context): deleting them would take the
// current context's instances apart.
TEST(PaneDropPlugin, InstanceDeletedInAnotherContextLeavesThatContextsObjectsAlone) {
  auto plugin = LoadPaneDrop();
  const host::Image input = Gradient({64, 36});
  // In the first round the leaving instance's context is alive but not current; in the second it
  // no longer exists. The deletion must spare the current context's objects in both.
  for (bool ownContextGone : {false, true}) {
    SCOPED_TRACE(ownContextGone ? "its context destroyed first" : "its context still alive");
    auto own = host::GLContext::Create();
    // Created while `own` is current, so the objects of this instance belong to that context.
    auto leaving = std::make_unique<host::Instance>(*plugin, host::Size{64, 36});
    ExpectPassThrough(*leaving, input);
    auto current = host::GLContext::Create();
    host::Instance staying(*plugin, {64, 36});
    // Rendering once before the deletion shows that this instance works, so a failure in the later
    // check points to what happened in between. It also repeats the steps the leaving instance
    // took in its own context, which is what makes their object names likely to coincide.
    ExpectPassThrough(staying, input);
    if (ownContextGone) {
      own.reset();
      // Destroying a context can change which one is current, so the staying instance's context is
      // selected again before the deletion.
      current->MakeCurrent();
    }
    // Runs with `current` selected in both rounds, which is the situation under test.
    leaving->Close();
    ExpectPassThrough(staying, input);
    staying.Close();
  }
  MainContext();
}

// Programs have to be shared by the instances and live exactly as long as the last one. The test
// takes sets of program names at each stage and compares them, so a replaced program shows even
// when the number stays the same.
TEST(PaneDropPlugin, SecondInstanceSharesEveryProgram) {
  auto plugin = LoadPaneDrop();
  const std::set<unsigned> before = LivePrograms();
  auto first = std::make_unique<host::Instance>(*plugin, host::Size{64, 36});
  const std::set<unsigned> withFirst = LivePrograms();
  // Without this the equalities below would hold trivially if creating an instance linked nothing.
  ASSERT_GT(withFirst.size(), before.size());

  auto second = std::make_unique<host::Instance>(*plugin, host::Size{64, 36});
  EXPECT_EQ(LivePrograms(), withFirst) << "the second instance linked programs of its own";

  first->Close();
  first.reset();
  EXPECT_EQ(LivePrograms(), withFirst) << "programs still used by the second instance went away";
  // The names being alive is not enough; the remaining instance must still be able to draw with
  // the programs.
  RenderOnce(*second, Gradient({64, 36}));

  second->Close();
  second.reset();
  EXPECT_EQ(LivePrograms(), before) << "the last instance left programs behind";
}

// Inputs a host can get wrong are refused before anything is drawn, with motion reveal
// on (the path that draws the host's input unchanged at first) and magenta padding around
// the picture, which shows wherever a record's sizes are believed. The instance then
// renders a good frame as an instance that never saw them does.
TEST(PaneDropPlugin, FrameWithoutAUsableInputFailsAndLeavesTheContextAlone) {
  auto plugin = LoadPaneDrop();
  host::Instance instance(*plugin, {64, 36});
  instance.Set("Motion_Mode", "Motion");
  host::HostFramebuffer target;
  target.Resize({64, 36});
  host::InputTexture texture;
  // The padding of 3 gives a 64 x 36 picture inside a 67 x 39 allocation. The bad sizes below are
  // variations on these four numbers.
  texture.Upload(Gradient({64, 36}), 3);
  FFGLTextureStruct record = texture.Record();
  // A frame takes a list of pointers to records, so `&one` is a list with one valid entry and
  // `&noTexture` is a list whose single entry is null. That differs from passing no list at all.
  FFGLTextureStruct* one = &record;
  FFGLTextureStruct* noTexture = nullptr;

  // Texture names a host can get wrong: one deleted, one never made, one of another kind.
  GLuint deleted = 0, volume = 0;
  glGenTextures(1, &deleted);
  glBindTexture(GL_TEXTURE_2D, deleted);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &deleted);
  glGenTextures(1, &volume);
  glBindTexture(GL_TEXTURE_3D, volume);
  // The volume gets real storage, so its kind is the only thing wrong with it.
  glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 4, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_3D, 0);
  // Copies the good record and changes the name alone, so the sizes cannot be the reason for a
  // refusal.
  auto withHandle = [&](GLuint handle) {
    FFGLTextureStruct changed = record;
    changed.Handle = handle;
    return changed;
  };
  // Sizes no texture can have, around the live texture's name.
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  // `beyond` is one past the driver's limit: 16385 where the limit is 16384. The other two are
  // chosen to upset arithmetic: read as signed 32-bit numbers, `all` is -1 and `half` is the
  // lowest value, and in 32 bits `all` + 1 and `half` * 2 both wrap to 0.
  const uint32_t beyond = uint32_t(largest) + 1, all = 0xFFFFFFFFu, half = 0x80000000u;
  auto withSizes = [&](uint32_t width, uint32_t height, uint32_t hardwareWidth,
                       uint32_t hardwareHeight) {
    return FFGLTextureStruct{width, height, hardwareWidth, hardwareHeight, texture.Name()};
  };
  struct BadInput { const char* what; FFGLTextureStruct record; };
  // Several rows break a single condition so that each check is needed by itself: 63 against a
  // picture width of 64, 35 against a height of 36, or one allocated side beyond the limit while
  // the other stays valid.
  BadInput badInputs[] = {
      {"deleted texture", withHandle(deleted)},
      {"never-made texture", withHandle(987654)},
      {"3D texture", withHandle(volume)},
      {"texture 0", withHandle(0)},
      {"every size 0xFFFFFFFF", withSizes(all, all, all, all)},
      {"every size 0x80000000", withSizes(half, half, half, half)},
      {"allocated wider than any texture", withSizes(64, 36, beyond, 39)},
      {"allocated taller than any texture", withSizes(64, 36, 67, beyond)},
      {"picture and allocation beyond any texture", withSizes(beyond, beyond, beyond, beyond)},
      {"allocated narrower than the picture", withSizes(64, 36, 63, 39)},
      {"allocated lower than the picture", withSizes(64, 36, 67, 35)},
      {"nothing allocated", withSizes(64, 36, 0, 0)},
  };

  struct Case { std::string what; ProcessOpenGLStruct frame; };
  // The first two cases mirror each other: a count of zero with a valid list, then a count of one
  // with no list. Neither field may be trusted on the strength of the other.
  std::vector<Case> cases = {{"zero inputs", {0, &one, target.Name()}},
                             {"no input list", {1, nullptr, target.Name()}},
                             {"null first input", {1, &noTexture, target.Name()}}};
  // The frames keep addresses of elements of this array, so it has a fixed size and lives as long
  // as `cases`. The vector may move its own elements while growing without harming those
  // addresses.
  FFGLTextureStruct* badRecords[std::size(badInputs)];
  for (size_t i = 0; i < std::size(badInputs); ++i) {
    badRecords[i] = &badInputs[i].record;
    cases.push_back({badInputs[i].what, {1, &badRecords[i], target.Name()}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears before each case, so bytes left by one case cannot be blamed on the next.
    target.Clear();
    {
      host::FramebufferScope bound(target);
      // Called directly rather than through instance.Process, so that the malformed frame reaches
      // the plugin as written.
      EXPECT_EQ(plugin->Call(FF_PROCESS_OPENGL, Pointer(&c.frame), instance.Handle()).UIntValue,
                FF_FAIL);
    }
    const std::vector<uint8_t> drawn = target.Read().rgba;
    // Each byte, alpha included, must still be zero, so even an opaque black picture would be
    // caught.
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 0), long(drawn.size())) << "bytes drawn";
  }

  // No framebuffer bound: this context has no default framebuffer to draw into.
  ProcessOpenGLStruct frame{1, &one, 0};
  EXPECT_EQ(plugin->Call(FF_PROCESS_OPENGL, Pointer(&frame), instance.Handle()).UIntValue,
            FF_FAIL);

  // A reference instance with the same settings that has seen none of the bad calls. If a refused
  // frame had advanced any motion history, the two pictures could differ.
  host::Instance untouched(*plugin, {64, 36});
  untouched.Set("Motion_Mode", "Motion");
  host::HostFramebuffer expected;
  expected.Resize({64, 36});
  untouched.Process(texture, expected);
  instance.Process(texture, target);
  // Compared exactly, with no tolerance, because both instances run the same code on the same
  // texture.
  EXPECT_EQ(target.Read().rgba, expected.Read().rgba) << "the next good frame";

  glDeleteTextures(1, &volume);
  texture.Release();
  target.Release();
  expected.Release();
  untouched.Close();
  instance.Close();
}

TEST(PaneDropPlugin, ClearColourIsHandedBackAsTheHostSetIt) {
  auto plugin = LoadPaneDrop();
  // Four different non-zero values, so a colour reset to zero or channels put back in the wrong
  // order would both show.
  glClearColor(0.1f, 0.2f, 0.3f, 0.4f);  // the context check compares it after every call
  host::Instance instance(*plugin, {64, 36});
  RenderOnce(instance, Gradient({64, 36}));  // the first frame creates and clears fields
  instance.Resize({36, 64});
  RenderOnce(instance, Gradient({36, 64}));  // a new aspect rebuilds them
  instance.Set("Render_Scale", "50%");
  RenderOnce(instance, Gradient({36, 64}));  // a scaled frame clears its output target
  instance.Close();
  // Restores OpenGL's initial clear colour for whatever uses this context next.
  glClearColor(0.f, 0.f, 0.f, 0.f);
}

TEST(PaneDropPlugin, BadCallsAreAnsweredWithoutHarm) {
  auto plugin = LoadPaneDrop();
  host::Instance instance(*plugin, {64, 36});
  // A raw copy of the handle, kept so that it can be passed again after the instance is closed.
  void* live = instance.Handle();
  // Its address is a valid non-null pointer that no instantiate call returned, so a null check
  // alone would let it through.
  int notAnInstance = 0;
  const uint32_t pastEnd = 30;
  // Parameter 23, Material, has 12 labels numbered 0 to 11, so element 12 is the first that does
  // not exist.
  GetParameterElementNameStruct badElement{23, 12};
  GetParameterElementNameStruct badElementParam{pastEnd, 0};
  // The index is out of range and the pointer is null, so the call has to refuse before writing
  // any text.
  GetParamGroupStruct badGroup{pastEnd, nullptr, 8};
  GetRangeStruct badRange{pastEnd, {}};
  SetParameterStruct badSet{pastEnd, {}};

  // One call and its required answer. Calls that return a pointer or a count signal failure with
  // 0, the others with FF_FAIL.
  struct Case {
    const char* what;
    uint32_t code;
    FFMixed input;
    void* instance;
    uint32_t answer;  // FF_FAIL, or 0 for a null pointer or a zero count
  };
  // Questions about parameter descriptions are sent without an instance, as they concern the
  // plugin itself. Calls that act on an instance use the live one, so that only the index or the
  // record is bad, and the rows at the end repeat some of them with no instance or a wrong one.
  const std::vector<Case> cases = {
      {"retired code 1", 1, Number(0), nullptr, FF_FAIL},
      {"retired code 3", 3, Number(0), live, FF_FAIL},
      {"retired code 11", 11, Number(0), nullptr, FF_FAIL},
      {"retired code 12", 12, Number(0), live, FF_FAIL},
      {"retired code 14", 14, Number(0), nullptr, FF_FAIL},
      {"retired code 24", 24, Number(0), live, FF_FAIL},
      {"retired code 30", 30, Number(0), live, FF_FAIL},
      {"unknown code", 999, Number(0), live, FF_FAIL},
      {"name past the end", FF_GET_PARAMETER_NAME, Number(pastEnd), nullptr, 0},
      {"default past the end", FF_GET_PARAMETER_DEFAULT, Number(pastEnd), nullptr, FF_FAIL},
      {"type past the end", FF_GET_PARAMETER_TYPE, Number(pastEnd), nullptr, FF_FAIL},
      {"elements past the end", FF_GET_NUM_PARAMETER_ELEMENTS, Number(pastEnd), nullptr, 0},
      {"elements of a range", FF_GET_NUM_PARAMETER_ELEMENTS, Number(2), nullptr, 0},
      {"element past the end", FF_GET_PARAMETER_ELEMENT_NAME, Pointer(&badElement), nullptr, 0},
      {"element of a missing parameter", FF_GET_PARAMETER_ELEMENT_VALUE,
       Pointer(&badElementParam), nullptr, FF_FAIL},
      {"element, null record", FF_GET_PARAMETER_ELEMENT_NAME, Pointer(nullptr), nullptr, 0},
      {"range past the end", FF_GET_RANGE, Pointer(&badRange), nullptr, FF_FAIL},
      {"range, null record", FF_GET_RANGE, Pointer(nullptr), nullptr, FF_FAIL},
      {"group past the end", FF_GET_PARAM_GROUP, Pointer(&badGroup), nullptr, FF_FAIL},
      {"display name, null record", FF_GET_PARAM_DISPLAY_NAME, Pointer(nullptr), nullptr,
       FF_FAIL},
      {"set past the end", FF_SET_PARAMETER, Pointer(&badSet), live, FF_FAIL},
      {"set, null record", FF_SET_PARAMETER, Pointer(nullptr), live, FF_FAIL},
      {"get past the end", FF_GET_PARAMETER, Number(pastEnd), live, FF_FAIL},
      {"display past the end", FF_GET_PARAMETER_DISPLAY, Number(pastEnd), live, 0},
      {"set time, null record", FF_SET_TIME, Pointer(nullptr), live, FF_FAIL},
      {"set beat, null record", FF_SET_BEATINFO, Pointer(nullptr), live, FF_FAIL},
      {"resize, null record", FF_RESIZE, Pointer(nullptr), live, FF_FAIL},
      {"process, null record", FF_PROCESS_OPENGL, Pointer(nullptr), live, FF_FAIL},
      {"instantiate, null viewport", FF_INSTANTIATE_GL, Pointer(nullptr), nullptr, FF_FAIL},
      {"input status of input 1", FF_GET_INPUT_STATUS, Number(1), live, FF_FAIL},
      {"process, no instance", FF_PROCESS_OPENGL, Pointer(nullptr), nullptr, FF_FAIL},
      {"set, no instance", FF_SET_PARAMETER, Pointer(&badSet), nullptr, FF_FAIL},
      {"get, no instance", FF_GET_PARAMETER, Number(0), nullptr, FF_FAIL},
      {"set time, no instance", FF_SET_TIME, Pointer(nullptr), nullptr, FF_FAIL},
      {"delete, no instance", FF_DEINSTANTIATE_GL, Number(0), nullptr, FF_FAIL},
      {"delete, not an instance", FF_DEINSTANTIATE_GL, Number(0), &notAnInstance, FF_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plugin->Call(c.code, c.input, c.instance).UIntValue, c.answer);
  }
  // The instance survived all of it.
  EXPECT_EQ(plugin->Call(FF_GET_INPUT_STATUS, Number(0), live).UIntValue, FF_INPUT_IN_USE);
  RenderOnce(instance, Gradient({64, 36}));
  instance.Close();
  // The pointer has the value it had while valid, so the library must know which instances exist
  // and cannot accept a handle merely for being non-null.
  EXPECT_EQ(plugin->Call(FF_DEINSTANTIATE_GL, Number(0), live).UIntValue, FF_FAIL)
      << "a deleted instance must be refused";
}

TEST(PaneDropPlugin, DeinitialiseThenInitialiseAgain) {
  auto plugin = LoadPaneDrop();
  // Loading has already initialised the plugin once, so this call has something to take back.
  EXPECT_EQ(plugin->Call(FF_DEINITIALISE, Number(0)).UIntValue, FF_SUCCESS);
  EXPECT_EQ(plugin->Call(FF_INITIALISE_V2, Number(0)).UIntValue, FF_SUCCESS);
  EXPECT_EQ(plugin->Call(FF_GET_NUM_PARAMETERS, Number(0)).UIntValue, 30u);
}

// A host that loads the library for several layers gets the one module each time and
// initialises it again each time.
TEST(PaneDropPlugin, InitialisationsAreCountedAndShareOnePrototype) {
  auto plugin = LoadPaneDrop();  // initialised once by the opening sequence
  auto call = [&](uint32_t code, FFMixed input = Number(0), void* instance = nullptr) {
    return plugin->Call(code, input, instance).UIntValue;
  };
  // Returns the address of the name, not its text. The text would be equal for a rebuilt prototype
  // as well, so only the address can show that the first one is still in use.
  auto firstName = [&] { return plugin->Call(FF_GET_PARAMETER_NAME, Number(0)).PointerValue; };
  const void* prototypeName = firstName();
  // The count goes from 1 after loading to 2 here, back to 1 and then 0 with the next two
  // deinitialise calls, and the third is refused.
  ASSERT_EQ(call(FF_INITIALISE_V2), FF_SUCCESS) << "a second layer's load";
  EXPECT_EQ(firstName(), prototypeName) << "the second initialise made another prototype";

  // Created while the plugin is initialised and kept open through the calls that bring the count
  // to zero.
  host::Instance instance(*plugin, {64, 36});
  EXPECT_EQ(call(FF_DEINITIALISE), FF_SUCCESS);
  EXPECT_EQ(firstName(), prototypeName) << "one initialisation is still outstanding";
  EXPECT_EQ(call(FF_DEINITIALISE), FF_SUCCESS) << "instances do not hold the prototype";
  EXPECT_EQ(call(FF_DEINITIALISE), FF_FAIL) << "nothing left to take back";

  // The instance outlives the prototype.
  host::InputTexture input;
  input.Upload(Gradient({64, 36}));
  FloatTarget target({64, 36});
  // Rendering happens with the count at zero, so the instance may not depend on anything the last
  // deinitialise released.
  EXPECT_EQ(target.Process(*plugin, instance.Handle(), input), FF_SUCCESS);
  input.Release();
  instance.Close();
}

TEST(PaneDropPlugin, ParameterQueriesWorkBeforeInitialise) {
  // Uses the bare library instead of LoadPaneDrop, whose opening sequence would already have
  // initialised the plugin.
  host::PluginLibrary library(LIBRARY_PATH(TESK_PANEDROP_PATH));
  library.SetLogCallback(nullptr);
  // Must come before the initialise call below, since the order is what this test is about.
  EXPECT_EQ(library.Call(FF_GET_NUM_PARAMETERS, Number(0), nullptr).UIntValue, 30u);
  EXPECT_EQ(library.Call(FF_INITIALISE_V2, Number(0), nullptr).UIntValue, FF_SUCCESS);
  EXPECT_EQ(library.Call(FF_DEINITIALISE, Number(0), nullptr).UIntValue, FF_SUCCESS);
}

}  // namespace
