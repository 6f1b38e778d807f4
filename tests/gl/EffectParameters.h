// Uniform names of the PaneDrop parameter table in index order, as the SDK declares them
// in front of an effect's codes, and programs built the way the SDK builds them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "GLTestSupport.h"
#include "ShaderComposer.h"

namespace gltest {

// `engineMotion`: the engine adds Motion_Mode, Motion, Motion_Sens and Motion_Decay;
// otherwise the effect declares only its own Motion_Sens. `studio3D`: built with make-3D.
inline std::vector<std::string> ParameterNames(bool engineMotion = true, bool studio3D = false) {
  std::vector<std::string> names = {"Mode",  "Content", "Count", "Size",  "Rate",   "Gravity",
                                    "Spin",  "Tilt_3D", "Glass", "Tint",  "Floor",  "Shadow",
                                    "Frost", "Thickness", "Volume_3D", "Mix"};
  if (engineMotion)
    names.insert(names.end(), {"Motion_Mode", "Motion", "Motion_Sens", "Motion_Decay"});
  else
    names.push_back("Motion_Sens");
  if (studio3D) names.push_back("Studio_3D");
  names.insert(names.end(), {"Debris", "Collide", "Ground", "Material", "Edge_Smooth", "Inertia",
                             "Scope", "Mask_Source", "Luma_Key", "Render_Scale"});
  return names;
}

// The quick-start vertex stage and `code` behind the SDK prelude with one uniform per name.
inline std::unique_ptr<Program> EffectProgram(const std::string& code,
                                              const std::vector<std::string>& names = ParameterNames()) {
  return std::make_unique<Program>(ffglqs::QuickStartVertexShader(),
                                   ffglqs::ComposeFragmentShader(names, code));
}

// An effect's own vertex stage and fragment stage, each behind its SDK prelude.
inline std::unique_ptr<Program> EffectProgram(const std::string& vertexCode, const std::string& fragmentCode,
                                              const std::vector<std::string>& names = ParameterNames()) {
  return std::make_unique<Program>(ffglqs::ComposeVertexShader(names, vertexCode),
                                   ffglqs::ComposeFragmentShader(names, fragmentCode));
}

}  // namespace gltest
