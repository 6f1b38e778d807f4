// The protocol-facing side of one plugin instance: what the host has told it (viewport,
// time, tempo and bar phase, host information) and its parameter table. The dispatch
// (PluginManager) turns instance codes into calls on this class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FFGL.h"
#include "Params.h"

using FFResult = uint32_t;

class CFFGLPlugin {
 public:
  CFFGLPlugin(const CFFGLPlugin&) = delete;
  CFFGLPlugin& operator=(const CFFGLPlugin&) = delete;
  virtual ~CFFGLPlugin() = default;

  // GL initialisation in the host's context; on failure everything is released again.
  virtual FFResult InitGL(const FFGLViewportStruct& viewport) = 0;
  // GL teardown: releases every GL object; safe to repeat.
  virtual FFResult DeInitGL() = 0;
  virtual FFResult ProcessOpenGL(const ProcessOpenGLStruct& frame) = 0;

  // Parameters, by host index.
  uint32_t GetNumParams() const { return uint32_t(params_.size()); }
  ffglqs::Param* GetParam(uint32_t index) const;
  // Sets every parameter to its default.
  void ResetParams();

  void SetTime(double hostTime) { hostTime_ = hostTime; }
  void SetBeatInfo(float bpm, float barPhase);
  void SetHostInfo(const char* name, const char* version);
  void SetSampleRate(uint32_t rate) { sampleRate_ = rate; }
  void Resize(const FFGLViewportStruct& viewport) { viewport_ = viewport; }

  bool SupportsTopLeftTextureOrientation() const { return topLeftOrientation_; }
  uint32_t GetMinInputs() const { return minInputs_; }
  uint32_t GetMaxInputs() const { return maxInputs_; }

  // Text of the current value of parameter `index`, kept until the next call.
  const char* GetParameterDisplay(uint32_t index);

 protected:
  explicit CFFGLPlugin(bool supportTopLeftTextureOrientation);

  void AddParam(std::unique_ptr<ffglqs::Param> param);
  ffglqs::Param* FindParam(const std::string& name) const;
  const std::vector<std::unique_ptr<ffglqs::Param>>& Params() const { return params_; }
  void SetMinInputs(uint32_t count) { minInputs_ = count; }
  void SetMaxInputs(uint32_t count) { maxInputs_ = count; }

  FFGLViewportStruct currentViewport() const { return viewport_; }
  double hostTime() const { return hostTime_; }
  float hostBpm() const { return bpm_; }
  float hostBarPhase() const { return barPhase_; }

 private:
  bool topLeftOrientation_;
  uint32_t minInputs_ = 1;
  uint32_t maxInputs_ = 1;
  std::vector<std::unique_ptr<ffglqs::Param>> params_;
  std::string displayText_;

  FFGLViewportStruct viewport_{};
  double hostTime_ = 0.0;
  float bpm_ = 120.f;
  float barPhase_ = 0.f;
  std::string hostName_;
  std::string hostVersion_;
  uint32_t sampleRate_ = 0;
};
