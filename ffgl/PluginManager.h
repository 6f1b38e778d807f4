// The dispatch behind plugMain: answers identity and parameter queries from a prototype
// instance, creates and deletes GL instances, and turns instance codes into calls.
// Every code a host can send gets an answer; none crashes on bad input.
#pragma once

#include "FFGL.h"

class CFFGLPluginManager {
 public:
  static FFMixed Dispatch(uint32_t code, FFMixed input, void* instance);
};
