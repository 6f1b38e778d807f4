/*
 * Keeps what the host reports and owns the parameter table, whose order of adding gives the host
 * indices.
 */
#include "Plugin.h"

CFFGLPlugin::CFFGLPlugin(bool supportTopLeftTextureOrientation)
    : topLeftOrientation_(supportTopLeftTextureOrientation) {}

ffglqs::Param* CFFGLPlugin::GetParam(uint32_t index) const {
  return index < params_.size() ? params_[index].get() : nullptr;
}

void CFFGLPlugin::ResetParams() {
  // Going through SetValue lets an option check its default too.
  for (auto& param : params_) param->SetValue(param->GetDefault());
}

void CFFGLPlugin::SetBeatInfo(float bpm, float barPhase) {
  bpm_ = bpm;
  barPhase_ = barPhase;
}

void CFFGLPlugin::SetHostInfo(const char* name, const char* version) {
  hostName_ = name ? name : "";
  hostVersion_ = version ? version : "";
}

const char* CFFGLPlugin::GetParameterDisplay(uint32_t index) {
  ffglqs::Param* param = GetParam(index);
  if (!param) return nullptr;
  // The member keeps the characters alive after the return; a call for another parameter
  // overwrites them too.
  displayText_ = param->GetDisplayText();
  return displayText_.c_str();
}

void CFFGLPlugin::AddParam(std::unique_ptr<ffglqs::Param> param) {
  params_.push_back(std::move(param));
}

ffglqs::Param* CFFGLPlugin::FindParam(const std::string& name) const {
  // With duplicate names the first one added wins.
  for (const auto& param : params_)
    if (param->GetName() == name) return param.get();
  return nullptr;
}
