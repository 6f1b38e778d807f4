// The engine every effect of the family derives from. A derived effect declares its
// parameters, opts into engine services and hands its shader body to BuildEffect;
// the engine adds its own parameters, assembles the shaders, compiles its programs at
// GL initialisation and runs the frame.
#pragma once

#include <string>

#include "Effect.h"

class FXBase : public ffglqs::Effect {
 public:
  // The engine's own debris preset of the effect ("Auto" material), 0..9.
  int GetAutoMaterial() const { return autoMaterial_; }

 protected:
  FXBase();

  // Pre pass with a fixed table of width x height texels (four 32-bit float channels).
  void EnablePre(int width, int height);
  // Adds the engine parameters after the effect's own and assembles its shaders.
  // maskDefaults: 2 keys the full frame by alpha, 1 a person by luma, else a person by alpha.
  void BuildEffect(const std::string& body, bool make3D, int autoMaterial, int maskDefaults);

  FFResult OnInit() override;
  FFResult OnRender(const ProcessOpenGLStruct& frame) override;
  void OnClean() override;

  // Extension points for derived effects.
  virtual void BeforeMainDraw() {}
  virtual void AfterMainDraw() {}
  virtual void AfterFieldPasses() {}
  virtual void BindBrandInputs(GLuint /*program*/) {}
  virtual void ReleaseBrandInputs() {}

 private:
  void AddMotionGroup();
  void AddEngineParams(bool make3D, int maskDefaults);
  // Host bars elapsed; counts a bar when the bar phase wraps.
  float StepBarClock();

  // Configuration, fixed after construction.
  int autoMaterial_ = 0;
  bool brand_ = false;
  bool motionAnalysis_ = false;
  bool motionReveal_ = false;
  bool genericInertia_ = false;
  bool preEnabled_ = false;
  int preWidth_ = 0;
  int preHeight_ = 0;
  std::string preSource_;

  ffglex::FFGLShader preShader_;

  // Bar clock; survives teardown.
  int barCount_ = 0;
  float lastBarPhase_ = 0.f;
};
