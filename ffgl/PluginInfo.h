// The identity record of a plugin library. One static object per library registers
// itself while the library loads, so the first host call already finds it.
#pragma once

#include <string>

#include "FFGL.h"
#include "Plugin.h"

using PluginFactory = FFResult (*)(CFFGLPlugin** instance);

struct PluginIdentity {
  const char* id;  // four characters
  const char* name;
  const char* description;
  const char* about;
  uint32_t majorVersion;
  uint32_t minorVersion;
};

class CFFGLPluginInfo {
 public:
  // Registers the record as the library's current one. API version 2.1, type effect.
  CFFGLPluginInfo(PluginFactory factory, const PluginIdentity& identity);
  CFFGLPluginInfo(const CFFGLPluginInfo&) = delete;
  CFFGLPluginInfo& operator=(const CFFGLPluginInfo&) = delete;

  const PluginInfoStruct* GetPluginInfo() const { return &info_; }
  const PluginExtendedInfoStruct* GetPluginExtendedInfo() const { return &extendedInfo_; }
  PluginFactory GetFactory() const { return factory_; }

 private:
  PluginFactory factory_;
  std::string description_;
  std::string about_;
  PluginInfoStruct info_{};
  PluginExtendedInfoStruct extendedInfo_{};
};

// The record registered by this library, null before static initialisation reached it.
const CFFGLPluginInfo* CurrentPluginInfo();
