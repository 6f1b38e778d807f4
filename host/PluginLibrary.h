// An FFGL plugin library loaded by path, as a VJ host loads it: its plugMain entry
// point and, when it has one, SetLogCallback.
#pragma once

#include <string>

#include "FFGL.h"

namespace host {

class PluginLibrary {
 public:
  // Throws std::runtime_error: "cannot load PATH: ..." or "not an FFGL plugin: PATH".
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  FFMixed Call(uint32_t code, FFMixed input, void* instance) const {
    return main_(code, input, instance);
  }
  // Hands the plugin a log sink; does nothing for a plugin without SetLogCallback.
  void SetLogCallback(FFLogCallback log) const;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  void* handle_ = nullptr;
  FF_Main_FuncPtr main_ = nullptr;
  FF_SetLogCallback_FuncPtr setLogCallback_ = nullptr;
};

// The protocol's name of a function code ("FF_PROCESS_OPENGL"), or "function N".
std::string FunctionName(uint32_t code);

inline FFMixed Number(uint32_t value) {
  FFMixed mixed{};
  mixed.UIntValue = value;
  return mixed;
}
inline FFMixed Pointer(const void* pointer) {
  FFMixed mixed{};
  mixed.PointerValue = const_cast<void*>(pointer);
  return mixed;
}

}  // namespace host
