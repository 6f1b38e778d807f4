/*
 * Turns current parameter values into shader defines and keeps one compiled program per distinct
 * set of them. Each specialisation yields a number or nothing, the numbers are joined into define
 * lines, and that text is both the compile input and the cache key.
 */
#include "Specialisation.h"

#include <cmath>

namespace fx {

Specialisation FixedOption(std::string define, std::string parameter, int count) {
  return {std::move(define), [parameter = std::move(parameter), count](const ParamLookup& params) {
            const std::optional<float> value = params(parameter.c_str());
            // A NaN would pass both range comparisons below and reach the integer cast, so it is
            // dropped here.
            if (!value || !std::isfinite(*value)) return std::optional<int>();
            const float index = std::trunc(*value + 0.5f);
            // With a count of 3, a value of 2.4 gives index 2, while 2.6 gives 3 and yields no
            // define. Testing the float first keeps the cast within range.
            if (index < 0.f || index >= float(count)) return std::optional<int>();
            return std::optional<int>(int(index));
          }};
}

Specialisation OffSwitch(std::string define, std::function<bool(const ParamLookup&)> isOff) {
  return {std::move(define), [isOff = std::move(isOff)](const ParamLookup& params) {
            return isOff(params) ? std::optional<int>(1) : std::optional<int>();
          }};
}

std::vector<Specialisation> WrapperSpecialisations(bool genericInertia, bool motionReveal) {
  std::vector<Specialisation> specialisations;
  // The negations keep a value that is not a number as off, as the wrapper's tests do.
  if (genericInertia)
    specialisations.push_back(OffSwitch("FX_INERTIA_OFF", [](const ParamLookup& params) {
      // A missing parameter counts as 1, so inertia is then not switched off.
      return !(params("Inertia").value_or(1.f) > 0.f);
    }));
  if (motionReveal)
    specialisations.push_back(OffSwitch("FX_REVEAL_OFF", [](const ParamLookup& params) {
      // A missing Motion_Mode counts as 0 and switches the reveal off; a missing Motion counts as
      // 1 and leaves the decision to the mode.
      return !(params("Motion_Mode").value_or(0.f) > 0.5f && params("Motion").value_or(1.f) > 0.001f);
    }));
  return specialisations;
}

std::string SpecialisationDefines(const std::vector<Specialisation>& specialisations,
                                  const ParamLookup& params) {
  std::string defines;
  // The lines follow the order of the vector, so equal values always produce the same key.
  for (const Specialisation& specialisation : specialisations)
    if (const std::optional<int> value = specialisation.value(params))
      defines += "#define " + specialisation.define + " " + std::to_string(*value) + "\n";
  return defines;
}

ffglex::FFGLShader* SpecialisedPrograms::Select(const ParamLookup& params,
                                                const Compile& compile) {
  const std::string defines = SpecialisationDefines(specialisations_, params);
  if (defines.empty()) return nullptr;
  auto found = programs_.find(defines);
  if (found == programs_.end()) {
    auto program = std::make_unique<ffglex::FFGLShader>();
    // A failed program is released but still stored, so the same defines are not compiled again
    // and give null on each call.
    if (!compile(*program, defines)) program->Release();
    found = programs_.emplace(defines, std::move(program)).first;
  }
  return found->second->IsReady() ? found->second.get() : nullptr;
}

void SpecialisedPrograms::Release() {
  for (auto& [defines, program] : programs_) program->Release();
  // Failed builds are forgotten too, so the next Select tries them again.
  programs_.clear();
}

}  // namespace fx
