// Main programs specialised at compile time. An effect (and the engine for its wrapper)
// declares defines whose value follows from the parameters: a fixed option index, or a
// switch that is off. For each frame the engine picks the program compiled with the
// defines that apply, so the shader can leave out what those settings make useless
// instead of working it out for every pixel. Programs are compiled on first need through
// the shared program cache, so instances in one context compile each set of defines once.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Shader.h"

namespace fx {

// A parameter's value by name; nothing when the effect has no such parameter.
using ParamLookup = std::function<std::optional<float>(const char* name)>;

// "#define <define> <value>" in front of the main program whenever `value` gives a number
// for the frame's parameters; without a number the define is absent and the shader reads
// its uniforms as usual. A value must leave the picture as the general program draws it.
struct Specialisation {
  std::string define;
  std::function<std::optional<int>(const ParamLookup&)> value;
};

// The option index of `parameter` as shaders take it (int(value + 0.5)), when it names
// one of `count` options.
Specialisation FixedOption(std::string define, std::string parameter, int count);
// 1 when `isOff` holds for the parameters.
Specialisation OffSwitch(std::string define, std::function<bool(const ParamLookup&)> isOff);

// The main wrapper's own: FX_INERTIA_OFF while "Inertia" rides nothing (with generic
// inertia), FX_REVEAL_OFF while motion reveal shows the effect everywhere (with the
// engine's motion parameters).
std::vector<Specialisation> WrapperSpecialisations(bool genericInertia, bool motionReveal);

// The define lines of every specialisation that applies, in declaration order.
std::string SpecialisationDefines(const std::vector<Specialisation>& specialisations,
                                  const ParamLookup& params);

class SpecialisedPrograms {
 public:
  void Declare(Specialisation specialisation) {
    specialisations_.push_back(std::move(specialisation));
  }

  // The program for these parameters, or null to draw with the general program (nothing
  // applies, or its compilation failed, which is not tried again until Release).
  // `compile` builds a program from the define lines.
  using Compile = std::function<bool(ffglex::FFGLShader&, const std::string& defines)>;
  ffglex::FFGLShader* Select(const ParamLookup& params, const Compile& compile);

  // Releases every program; runs at GL teardown.
  void Release();

 private:
  std::vector<Specialisation> specialisations_;
  // By their define lines; a failed compilation keeps an empty shader object.
  std::map<std::string, std::unique_ptr<ffglex::FFGLShader>> programs_;
};

}  // namespace fx
