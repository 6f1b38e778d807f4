/*
 * Drives an FFGL plugin through its single entry point, from loading to shutdown. The constructor
 * queries identity, capabilities and parameters once and stores copies, so later lookups and
 * Resolve work without calling the plugin. Plugin::Call is the checked route into the library, and
 * Require adds an exception on FF_FAIL. Destructors and constructor cleanup go straight to the
 * library instead, because the checked route can throw. An Instance holds a reference to its
 * Plugin, so the Plugin must outlive it.
 */
#include "Plugin.h"

#include <GL/glew.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace host {
namespace {

// For answers that carry a pointer: a null pointer counts as failure as well as FF_FAIL. Status
// and count answers, where zero is a valid result, are compared with FF_FAIL alone.
bool Failed(FFMixed answer) { return answer.UIntValue == FF_FAIL || !answer.PointerValue; }

// The protocol carries float values as raw bits in UIntValue, so 0x3F000000 means 0.5. Copying the
// bytes keeps the bit pattern, where a cast would convert the integer numerically.
float FloatFromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint32_t BitsFromFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The info record holds fixed-size character arrays that may be full to the last byte with no
// terminator, so the scan stops at the capacity.
std::string FixedText(const char* chars, size_t capacity) {
  return std::string(chars, strnlen(chars, capacity));
}

// The size test comes first because std::equal takes no end for b and would otherwise read past a
// shorter one. The casts keep negative char values away from tolower, which is undefined for them.
bool SameWords(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Accepts only text that is a finite number to its last character: "0.5" parses, while "0.5x",
// "nan" and "1e99" (infinite as a float) give nullopt. Empty text needs its own test, since strtof
// then leaves end on the terminator as if everything had been read.
std::optional<float> ParseNumber(const std::string& text) {
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

void LogToStderr(const char* line) { std::fprintf(stderr, "plugin: %s\n", line ? line : ""); }

}  // namespace

std::string TypeName(uint32_t type) {
  switch (type) {
    case FF_TYPE_BOOLEAN: return "boolean";
    case FF_TYPE_EVENT: return "event";
    case FF_TYPE_RED: return "red";
    case FF_TYPE_GREEN: return "green";
    case FF_TYPE_BLUE: return "blue";
    case FF_TYPE_XPOS: return "x position";
    case FF_TYPE_YPOS: return "y position";
    case FF_TYPE_STANDARD: return "standard";
    case FF_TYPE_OPTION: return "option";
    case FF_TYPE_BUFFER: return "buffer";
    case FF_TYPE_INTEGER: return "integer";
    case FF_TYPE_FILE: return "file";
    case FF_TYPE_TEXT: return "text";
    case FF_TYPE_HUE: return "hue";
    case FF_TYPE_SATURATION: return "saturation";
    case FF_TYPE_BRIGHTNESS: return "brightness";
    case FF_TYPE_ALPHA: return "alpha";
    default: return "type " + std::to_string(type);
  }
}

// The constructor is private, so make_unique could not reach it.
std::unique_ptr<Plugin> Plugin::Load(const std::string& path, bool checkState) {
  return std::unique_ptr<Plugin>(new Plugin(path, checkState));
}

Plugin::Plugin(const std::string& path, bool checkState) : library_(path) {
  // Switched on before the first Call, so the opening sequence is checked too.
  if (checkState) check_.emplace();
  library_.SetLogCallback(LogToStderr);

  const FFMixed info = Call(FF_GET_INFO, Number(0));
  if (Failed(info)) throw std::runtime_error("FF_GET_INFO failed");
  const auto* record = static_cast<const PluginInfoStruct*>(info.PointerValue);
  // The record belongs to the plugin, so its fields are copied rather than its pointer kept.
  identity_.apiMajor = record->APIMajorVersion;
  identity_.apiMinor = record->APIMinorVersion;
  identity_.id = FixedText(record->PluginUniqueID, sizeof record->PluginUniqueID);
  identity_.name = FixedText(record->PluginName, sizeof record->PluginName);
  identity_.type = record->PluginType;

  Require(FF_INITIALISE_V2, Number(0));
  initialised_ = true;

  caps_.setTime = Call(FF_GET_PLUGIN_CAPS, Number(FF_CAP_SET_TIME)).UIntValue == FF_SUPPORTED;
  // FF_FAIL becomes 0 here; taken as a number it would be a huge count and the parameter loop
  // below would run on it.
  const auto count = [](FFMixed answer) { return answer.UIntValue == FF_FAIL ? 0u : answer.UIntValue; };
  caps_.minimumInputs = count(Call(FF_GET_PLUGIN_CAPS, Number(FF_CAP_MINIMUM_INPUT_FRAMES)));
  caps_.maximumInputs = count(Call(FF_GET_PLUGIN_CAPS, Number(FF_CAP_MAXIMUM_INPUT_FRAMES)));
  caps_.topLeftTextures =
      Call(FF_GET_PLUGIN_CAPS, Number(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION)).UIntValue == FF_SUPPORTED;

  // Extended info is optional: without it the plugin version stays 0.0 and both texts stay empty.
  const FFMixed extended = Call(FF_GET_EXTENDED_INFO, Number(0));
  if (!Failed(extended)) {
    const auto* more = static_cast<const PluginExtendedInfoStruct*>(extended.PointerValue);
    identity_.pluginMajor = more->PluginMajorVersion;
    identity_.pluginMinor = more->PluginMinorVersion;
    identity_.description = more->Description ? more->Description : "";
    identity_.about = more->About ? more->About : "";
  }

  const uint32_t parameters = count(Call(FF_GET_NUM_PARAMETERS, Number(0)));
  for (uint32_t index = 0; index < parameters; ++index) parameters_.push_back(ReadParameter(index));
}

Plugin::~Plugin() {
  // Bypasses Call so that no state-check exception can leave the destructor. The library is still
  // loaded here, because members are destroyed after this body.
  if (initialised_) library_.Call(FF_DEINITIALISE, Number(0), nullptr);
}

FFMixed Plugin::Call(uint32_t code, FFMixed input, void* instance) {
  if (!check_) return library_.Call(code, input, instance);
  // An error the host itself left pending is not the plugin's.
  while (glGetError() != GL_NO_ERROR) {
  }
  // Taken right before the call, so changes the host made since the previous call are not blamed
  // on the plugin.
  const HostState expected = HostState::Current();
  const FFMixed answer = library_.Call(code, input, instance);
  const std::string change = check_->FirstChange(expected);
  if (!change.empty()) throw std::runtime_error("after " + FunctionName(code) + ", " + change);
  return answer;
}

void Plugin::Require(uint32_t code, FFMixed input, void* instance) {
  // Failed would be wrong here, because a successful status answer is zero and would look like a
  // null pointer.
  if (Call(code, input, instance).UIntValue == FF_FAIL)
    throw std::runtime_error(FunctionName(code) + " failed");
}

void Plugin::Deinitialise() {
  if (!initialised_) return;
  // Cleared before the call, so if Require throws, the destructor does not send FF_DEINITIALISE
  // again.
  initialised_ = false;
  Require(FF_DEINITIALISE, Number(0));
}

// A text answered as a pointer (names, labels, text defaults).
std::string Plugin::Text(uint32_t code, uint32_t index) {
  const FFMixed answer = Call(code, Number(index));
  return Failed(answer) ? "" : static_cast<const char*>(answer.PointerValue);
}

// A text the plugin copies into a buffer of ours, without a terminator.
std::string Plugin::CopiedText(uint32_t code, uint32_t index) {
  // The buffer starts zeroed and the plugin is told it has 255 bytes, so the last byte stays zero
  // and ends the string even when the text fills the space. The same request struct serves both
  // group and display name.
  char buffer[256] = {};
  GetParamGroupStruct request{index, buffer, sizeof buffer - 1};
  if (Call(code, Pointer(&request)).UIntValue == FF_FAIL) return "";
  return buffer;
}

// Gathers one parameter's description through several calls. The type must be read before the
// default, as it decides whether that answer is a text pointer or float bits.
ParameterInfo Plugin::ReadParameter(uint32_t index) {
  ParameterInfo parameter;
  parameter.index = index;
  parameter.name = Text(FF_GET_PARAMETER_NAME, index);
  parameter.type = Call(FF_GET_PARAMETER_TYPE, Number(index)).UIntValue;
  const FFMixed fallback = Call(FF_GET_PARAMETER_DEFAULT, Number(index));
  if (parameter.IsText())
    parameter.defaultText = Failed(fallback) ? "" : static_cast<const char*>(fallback.PointerValue);
  else
    parameter.defaultValue = FloatFromBits(fallback.UIntValue);

  // The plugin fills this struct through the pointer. On FF_FAIL the optional range stays empty,
  // which differs from a range of 0 to 0.
  GetRangeStruct range{index, {0, 0}};
  if (Call(FF_GET_RANGE, Pointer(&range)).UIntValue != FF_FAIL)
    parameter.range = std::make_pair(range.range.min, range.range.max);
  parameter.displayName = CopiedText(FF_GET_PARAM_DISPLAY_NAME, index);
  if (parameter.displayName.empty()) parameter.displayName = parameter.name;
  parameter.group = CopiedText(FF_GET_PARAM_GROUP, index);

  if (parameter.type == FF_TYPE_OPTION) {
    const FFMixed elements = Call(FF_GET_NUM_PARAMETER_ELEMENTS, Number(index));
    const uint32_t count = elements.UIntValue == FF_FAIL ? 0 : elements.UIntValue;
    for (uint32_t element = 0; element < count; ++element) {
      GetParameterElementNameStruct which{index, element};
      const FFMixed label = Call(FF_GET_PARAMETER_ELEMENT_NAME, Pointer(&which));
      const FFMixed value = Call(FF_GET_PARAMETER_ELEMENT_VALUE, Pointer(&which));
      parameter.options.push_back({Failed(label) ? "" : static_cast<const char*>(label.PointerValue),
                                   FloatFromBits(value.UIntValue)});
    }
  }
  return parameter;
}

// The first match in plugin order wins, so an earlier display name beats a later parameter's real
// name. The reference points into parameters_, which is filled only during construction, and stays
// valid while the Plugin lives.
const ParameterInfo& Plugin::Find(const std::string& name) const {
  const auto parameter = std::find_if(parameters_.begin(), parameters_.end(), [&](const ParameterInfo& p) {
    return SameWords(p.name, name) || SameWords(p.displayName, name);
  });
  if (parameter == parameters_.end())
    throw std::runtime_error("the plugin has no parameter \"" + name + "\"");
  return *parameter;
}

ParameterSetting Plugin::Resolve(const std::string& name, const std::string& value) const {
  const ParameterInfo* parameter = &Find(name);
  ParameterSetting setting;
  setting.index = parameter->index;
  if (parameter->IsText()) {
    setting.isText = true;
    setting.text = value;
    return setting;
  }
  const std::optional<float> number = ParseNumber(value);
  if (parameter->type == FF_TYPE_OPTION) {
    // The earliest option that matches by label or by value wins. With options labelled "1" and
    // "2" worth 0 and 1, the text "1" matches the first label and gives 0. A number equal to no
    // option's value is refused, not rounded to the nearest.
    for (const ParameterOption& option : parameter->options)
      if (SameWords(option.label, value) || (number && *number == option.value)) {
        setting.value = option.value;
        return setting;
      }
    std::string labels;
    for (const ParameterOption& option : parameter->options)
      labels += (labels.empty() ? "" : ", ") + option.label;
    throw std::runtime_error("parameter " + parameter->name + " has no option \"" + value +
                             "\" (options: " + labels + ")");
  }
  if (!number)
    throw std::runtime_error("parameter " + parameter->name + " needs a number, got \"" + value + "\"");
  setting.value = *number;
  return setting;
}

ParameterSetting Plugin::Resolve(const std::string& assignment) const {
  // Splits at the first equals sign, so "Title=a=b" sets Title to "a=b". "Title=" passes an empty
  // value on, which a text parameter accepts and a numeric one rejects.
  const size_t equals = assignment.find('=');
  if (equals == std::string::npos || equals == 0)
    throw std::runtime_error("a setting must look like NAME=VALUE, got \"" + assignment + "\"");
  return Resolve(assignment.substr(0, equals), assignment.substr(equals + 1));
}

Instance::Instance(Plugin& plugin, Size size) : plugin_(plugin), size_(size) {
  FFGLViewportStruct viewport{0, 0, size.width, size.height};
  const FFMixed answer = plugin_.Call(FF_INSTANTIATE_GL, Pointer(&viewport));
  if (Failed(answer)) throw std::runtime_error("FF_INSTANTIATE_GL failed");
  handle_ = answer.PointerValue;
  // A constructor that throws gets no destructor call, so the new plugin instance must be released
  // here. The direct library call keeps a second state-check error from replacing the first.
  // FF_FAIL from either call in the block is ignored; only an exception ends construction.
  try {
    SetHostinfoStruct host{"ffgl-render", "1.0"};
    plugin_.Call(FF_SET_HOSTINFO, Pointer(&host), handle_);
    plugin_.Call(FF_CONNECT, Number(0), handle_);
  } catch (...) {
    plugin_.Library().Call(FF_DEINSTANTIATE_GL, Number(0), handle_);
    throw;
  }
}

Instance::~Instance() {
  if (!handle_) return;
  plugin_.Library().Call(FF_DISCONNECT, Number(0), handle_);
  plugin_.Library().Call(FF_DEINSTANTIATE_GL, Number(0), handle_);
}

void Instance::Close() {
  // Emptying handle_ first makes a second Close do nothing and keeps the destructor from repeating
  // the calls if one of them throws.
  void* handle = std::exchange(handle_, nullptr);
  if (!handle) return;
  plugin_.Call(FF_DISCONNECT, Number(0), handle);
  plugin_.Require(FF_DEINSTANTIATE_GL, Number(0), handle);
}

void Instance::Set(const ParameterSetting& setting) {
  // The text pointer refers to the setting's own string, which stays alive until the call returns.
  SetParameterStruct parameter{setting.index,
                               setting.isText ? Pointer(setting.text.c_str()) : Number(BitsFromFloat(setting.value))};
  plugin_.Require(FF_SET_PARAMETER, Pointer(&parameter), handle_);
}

void Instance::SetTime(double seconds) {
  if (plugin_.Caps().setTime) plugin_.Call(FF_SET_TIME, Pointer(&seconds), handle_);
}

void Instance::SetBeat(float bpm, float barPhase) {
  SetBeatinfoStruct beat{bpm, barPhase};
  plugin_.Call(FF_SET_BEATINFO, Pointer(&beat), handle_);
}

void Instance::Resize(Size size) {
  FFGLViewportStruct viewport{0, 0, size.width, size.height};
  plugin_.Require(FF_RESIZE, Pointer(&viewport), handle_);
  // Updated only after the plugin accepts, so Dimensions() keeps the old size when the resize
  // fails.
  size_ = size;
}

void Instance::Process(const InputTexture& input, const HostFramebuffer& target) {
  FFGLTextureStruct record = input.Record();
  // Sources get no input. Any other type gets at least one, and when it asks for more, each slot
  // points to the same texture record: a minimum of 2 gives two pointers to one input.
  const uint32_t inputs = plugin_.Identity().type == FF_SOURCE ? 0 : std::max(1u, plugin_.Caps().minimumInputs);
  std::vector<FFGLTextureStruct*> textures(inputs, &record);
  ProcessOpenGLStruct frame{inputs, textures.data(), target.Name()};
  target.Clear();
  // Lives to the end of the function, so the binding spans the plugin call.
  FramebufferScope bound(target);
  plugin_.Require(FF_PROCESS_OPENGL, Pointer(&frame), handle_);
}

}  // namespace host
