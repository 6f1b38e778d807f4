// Turns an effect body into the codes of its main, pre, state and layer programs: feature
// defines and globals, the safe-math block, the common library, the body and a wrapper
// main. The codes still lack the SDK prelude (version, default uniforms, one uniform per
// parameter), which the SDK puts in front when it compiles them.
#pragma once

#include <string>

namespace fx {

// Feature switches fixed when the effect is built.
struct ShaderSwitches {
  bool make3D = false;              // the wrapper applies make3DPM scaled by Studio_3D
  bool preEnabled = false;          // build the pre variant (the body defines fxPre)
  bool stateEnabled = false;        // build the state variant (the body defines fxState)
  bool layerEnabled = false;        // build the layer variant (the body defines
                                    // fxLayerVertex and fxLayerFragment under FX_LAYER)
  bool brand = false;               // brand overlay (never set in this system)
  bool engineMotionParams = false;  // the engine declared Motion_Mode/Motion: reveal on
  bool bodyHandlesInertia = false;  // the body rides the body itself: no generic inertia
};

// Codes of one effect, fragment codes unless named otherwise; pre, state and the layer's
// are empty when not enabled.
struct EffectShaders {
  std::string main;
  std::string pre;
  std::string state;
  std::string layerVertex;  // a vertex stage
  std::string layerFragment;
};

EffectShaders AssembleEffectShaders(const std::string& body, const ShaderSwitches& switches);

// True when the body mentions "bodyVel" or "inertia" anywhere, comments included.
bool BodyHandlesInertia(const std::string& body);

// Routes calls of smoothstep, normalize, sqrt, pow, atan, log2 and log to their fx*
// safe versions.
std::string RewriteSafeMath(std::string text);

// Renames every call of `name`: an occurrence not preceded by a letter, digit, "." or
// "_" and followed, after blanks and tabs only, by "(".
void ReplaceCalls(std::string& text, const std::string& name, const std::string& newName);

}  // namespace fx
