/*
 * Fills the library's identity record from the constructor's arguments and publishes its address
 * for the dispatcher.
 */
#include "PluginInfo.h"

namespace {
// Null is in place before any constructor runs, so this initialisation cannot wipe out a
// registration.
const CFFGLPluginInfo* gCurrentPluginInfo = nullptr;

// Copies up to `size` characters, stopping at the terminator; the rest stays zero.
void CopyField(char* field, size_t size, const char* text) {
  for (size_t i = 0; i < size && text[i] != '\0'; ++i) field[i] = text[i];
}
}  // namespace

CFFGLPluginInfo::CFFGLPluginInfo(PluginFactory factory, const PluginIdentity& identity)
    : factory_(factory), description_(identity.description), about_(identity.about) {
  info_.APIMajorVersion = 2;
  info_.APIMinorVersion = 1;
  CopyField(info_.PluginUniqueID, sizeof info_.PluginUniqueID, identity.id);
  CopyField(info_.PluginName, sizeof info_.PluginName, identity.name);
  info_.PluginType = FF_EFFECT;
  extendedInfo_.PluginMajorVersion = identity.majorVersion;
  extendedInfo_.PluginMinorVersion = identity.minorVersion;
  // These point into the record's own strings and last as long as it does; a copied record would
  // still point into the original.
  extendedInfo_.Description = description_.c_str();
  extendedInfo_.About = about_.c_str();
  extendedInfo_.FreeFrameExtendedDataSize = 0;
  extendedInfo_.FreeFrameExtendedDataBlock = nullptr;
  gCurrentPluginInfo = this;
}

const CFFGLPluginInfo* CurrentPluginInfo() {
  return gCurrentPluginInfo;
}
