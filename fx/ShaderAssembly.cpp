#include "ShaderAssembly.h"

#include "shaders/Common.h"
#include "shaders/MainWrap.h"
#include "shaders/SafeMath.h"
#include "shaders/Lag.h"
#include "shaders/Layer.h"

namespace fx {
namespace {

// Globals the wrappers and the library expect in every variant.
const char* const kVariantGlobals =
    "vec2 fxUV;\n"
    "vec2 fxUV0;\n"
    "uniform sampler2D revealField;\n";

bool IsIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_';
}

bool CanStartCall(const std::string& text, size_t pos) {
  return pos == 0 || !(IsIdentifierChar(text[pos - 1]) || text[pos - 1] == '.');
}

bool OpensParenthesis(const std::string& text, size_t pos) {
  pos = text.find_first_not_of(" \t", pos);
  return pos != std::string::npos && text[pos] == '(';
}

void ReplaceFirst(std::string& text, const std::string& from, const std::string& to) {
  const size_t pos = text.find(from);
  if (pos != std::string::npos) text.replace(pos, from.size(), to);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t pos = text.find(from); pos != std::string::npos;
       pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

std::string Define(const char* name, bool on) {
  return std::string("#define ") + name + (on ? " 1" : " 0");
}

std::string MainDeclarations(const ShaderSwitches& switches) {
  return Define("FX_GENERIC_INERTIA", !switches.bodyHandlesInertia) + "\n" +
         Define("FX_MAKE_3D", switches.make3D) + "\n" +
         Define("FX_MOTION_REVEAL", switches.engineMotionParams) + "\n" +
         Define("FX_BRAND", switches.brand) + "\n" + kVariantGlobals +
         "uniform sampler2D inertiaField;\n";
}

// Every variant of a body with a layer pass can name the layers; only the main pass is
// given them to read.
std::string LayerDeclarations(const ShaderSwitches& switches) {
  return switches.layerEnabled ? kLayerFS : "";
}

std::string MainVariant(std::string body, const ShaderSwitches& switches) {
  ReplaceFirst(body, "void main()", "void fxMainTesk()");
  ReplaceAll(body, "i_uv", "fxUV");
  return MainDeclarations(switches) + kSafeMathFS +
         RewriteSafeMath(std::string(kCommonFS) + kLagFS + LayerDeclarations(switches) + body +
                         kMainWrapFS);
}

// Pre and state variants: the body's own main is kept but never called; a main of their
// own writes `function` at the picture position, clamped to what a float target holds.
std::string TableVariant(std::string body, const ShaderSwitches& switches,
                         const std::string& feature, const std::string& function,
                         const std::string& lowest) {
  ReplaceFirst(body, "void main()", "void fxUnusedMainTesk()");
  const std::string wrapper = "\nvoid main() { fragColor = clamp( " + function +
                              "( i_uv / maxUV ), " + lowest + ", 65000.0 ); }\n";
  return "#define " + feature + " 1\n" + kVariantGlobals + kSafeMathFS +
         RewriteSafeMath(kCommonFS + LayerDeclarations(switches) + body + wrapper);
}

// One stage of the layer variant, with FX_LAYER defined (and FX_VERTEX in the vertex
// stage): the body's main is kept but never called, a main of its own calls `function`.
// It sees the main variant's switches and the lag.
std::string LayerStage(std::string body, const ShaderSwitches& switches, bool vertex,
                       const std::string& function) {
  ReplaceFirst(body, "void main()", "void fxUnusedMainTesk()");
  const std::string stage =
      vertex ? "#define FX_LAYER 1\n#define FX_VERTEX 1\n" : "#define FX_LAYER 1\n";
  const std::string wrapper = "\nvoid main() { " + function + "(); }\n";
  return stage + MainDeclarations(switches) + kSafeMathFS +
         RewriteSafeMath(std::string(kCommonFS) + kLagFS + kLayerFS + body + wrapper);
}

}  // namespace

EffectShaders AssembleEffectShaders(const std::string& body, const ShaderSwitches& switches) {
  EffectShaders shaders;
  shaders.main = MainVariant(body, switches);
  if (switches.preEnabled) shaders.pre = TableVariant(body, switches, "FX_PRE", "fxPre", "-65000.0");
  if (switches.stateEnabled)
    shaders.state = TableVariant(body, switches, "FX_STATE", "fxState", "0.0");
  if (switches.layerEnabled) {
    shaders.layerVertex = LayerStage(body, switches, true, "fxLayerVertex");
    shaders.layerFragment = LayerStage(body, switches, false, "fxLayerFragment");
  }
  return shaders;
}

bool BodyHandlesInertia(const std::string& body) {
  return body.find("bodyVel") != std::string::npos ||
         body.find("inertia") != std::string::npos;
}

std::string RewriteSafeMath(std::string text) {
  static const char* const kSafeCalls[][2] = {
      {"smoothstep", "fxSmoothstep"}, {"normalize", "fxNormalize"}, {"sqrt", "fxSqrt"},
      {"pow", "fxPow"},               {"atan", "fxAtan"},           {"log2", "fxLog2"},
      {"log", "fxLog"}};
  for (const auto& call : kSafeCalls) ReplaceCalls(text, call[0], call[1]);
  return text;
}

void ReplaceCalls(std::string& text, const std::string& name, const std::string& newName) {
  size_t pos = text.find(name);
  while (pos != std::string::npos) {
    size_t next = pos + 1;
    if (CanStartCall(text, pos) && OpensParenthesis(text, pos + name.size())) {
      text.replace(pos, name.size(), newName);
      next = pos + newName.size();
    }
    pos = text.find(name, next);
  }
}

}  // namespace fx
