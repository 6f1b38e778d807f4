// A small effect of the engine family for end-to-end tests: one range parameter, an
// optional 4 x 1 pre table, and a shader body chosen by the probe library.
#pragma once

#include "FXBase.h"
#include "PluginInfo.h"

class ProbeEffect : public FXBase {
 public:
  ProbeEffect(const char* body, bool withPre) {
    if (withPre) EnablePre(4, 1);
    AddParam(ffglqs::ParamRange::Create("Level", 0.5f, {0.f, 1.f}));
    BuildEffect(body, false, 0, 2);
  }
};
