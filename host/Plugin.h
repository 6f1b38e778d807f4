// An FFGL plugin as a host drives it: the opening sequence and the description a
// host lists (identity, capabilities, parameters), and instances that render frames.
// With state checking on, every plugMain call is followed by the GL context check.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostTextures.h"
#include "PluginLibrary.h"
#include "StateCheck.h"

namespace host {

struct PluginIdentity {
  std::string id, name, description, about;
  uint32_t apiMajor = 0, apiMinor = 0, pluginMajor = 0, pluginMinor = 0;
  uint32_t type = FF_EFFECT;
};

struct PluginCaps {
  bool setTime = false;
  uint32_t minimumInputs = 0, maximumInputs = 0;
  bool topLeftTextures = false;
};

struct ParameterOption {
  std::string label;
  float value = 0;
};

struct ParameterInfo {
  uint32_t index = 0;
  std::string name, displayName, group;
  uint32_t type = FF_TYPE_STANDARD;
  float defaultValue = 0;
  std::string defaultText;  // text and file parameters
  std::optional<std::pair<float, float>> range;
  std::vector<ParameterOption> options;

  bool IsText() const { return type == FF_TYPE_TEXT || type == FF_TYPE_FILE; }
};

// A value ready for FF_SET_PARAMETER.
struct ParameterSetting {
  uint32_t index = 0;
  float value = 0;
  std::string text;  // text and file parameters
  bool isText = false;
};

// "boolean", "standard", "option", ... or "type N".
std::string TypeName(uint32_t type);

class Plugin {
 public:
  // Loads the library, hands it a log sink (lines go to stderr) and runs the opening
  // sequence: FF_GET_INFO, FF_INITIALISE_V2, caps, FF_GET_EXTENDED_INFO, parameter listing.
  // The host's GL context must be current. Throws std::runtime_error with one line.
  static std::unique_ptr<Plugin> Load(const std::string& path, bool checkState);
  ~Plugin();  // FF_DEINITIALISE when still initialised, then unloads
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // plugMain, followed by the state check when it is on; a change found throws
  // "after FF_CODE, <change>".
  FFMixed Call(uint32_t code, FFMixed input, void* instance = nullptr);
  // Calls the plugin and throws "FF_CODE failed" when it answers FF_FAIL.
  void Require(uint32_t code, FFMixed input, void* instance = nullptr);
  const PluginLibrary& Library() const { return library_; }
  void Deinitialise();

  const PluginIdentity& Identity() const { return identity_; }
  const PluginCaps& Caps() const { return caps_; }
  const std::vector<ParameterInfo>& Parameters() const { return parameters_; }
  // The parameter called NAME (its name or display name, without case); throws
  // "the plugin has no parameter" when there is none.
  const ParameterInfo& Find(const std::string& name) const;
  // Turns NAME and VALUE text into a setting: option parameters take a label (or one of
  // their values), text parameters the text, all others a number. Names match without case.
  ParameterSetting Resolve(const std::string& name, const std::string& value) const;
  // "NAME=VALUE" form of Resolve.
  ParameterSetting Resolve(const std::string& assignment) const;

 private:
  Plugin(const std::string& path, bool checkState);
  std::string Text(uint32_t code, uint32_t index);
  std::string CopiedText(uint32_t code, uint32_t index);
  ParameterInfo ReadParameter(uint32_t index);

  PluginLibrary library_;
  std::optional<StateCheck> check_;
  bool initialised_ = false;
  PluginIdentity identity_;
  PluginCaps caps_;
  std::vector<ParameterInfo> parameters_;
};

// One instance in the current GL context. Construction runs FF_INSTANTIATE_GL with the
// viewport, FF_SET_HOSTINFO and FF_CONNECT; Close() (or the destructor, unchecked)
// runs FF_DISCONNECT and FF_DEINSTANTIATE_GL.
class Instance {
 public:
  Instance(Plugin& plugin, Size size);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  void Close();
  void Set(const ParameterSetting& setting);
  void Set(const std::string& name, const std::string& value) { Set(plugin_.Resolve(name, value)); }
  void SetTime(double seconds);
  void SetBeat(float bpm, float barPhase);
  void Resize(Size size);
  // FF_PROCESS_OPENGL with `target` bound (HostFBO set to it) and its full viewport.
  void Process(const InputTexture& input, const HostFramebuffer& target);
  void* Handle() const { return handle_; }
  Size Dimensions() const { return size_; }

 private:
  Plugin& plugin_;
  void* handle_ = nullptr;
  Size size_;
};

}  // namespace host
