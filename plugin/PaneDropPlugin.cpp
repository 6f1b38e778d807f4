// Identity and factory of the Tesk PaneDrop library.
#include "PICT_PaneDrop.h"
#include "PluginInfo.h"

namespace {

FFResult CreatePluginInstance(CFFGLPlugin** instance) {
  *instance = new PICT_PaneDrop;
  return FF_SUCCESS;
}

const CFFGLPluginInfo gPluginInfo(CreatePluginInstance,
                                  {"Q7P2", "Tesk PaneDrop", "", "", 1, 0});

}  // namespace
