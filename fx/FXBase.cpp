#include "FXBase.h"

#include <algorithm>

#include "Scopes.h"
#include "ShaderAssembly.h"
#include "ShaderComposer.h"

using ffglqs::ParamOption;
using ffglqs::ParamRange;

FXBase::FXBase() : ffglqs::Effect(false) {
  SetMinInputs(1);
  SetMaxInputs(1);
}

void FXBase::EnablePre(int width, int height) {
  preEnabled_ = true;
  preWidth_ = width;
  preHeight_ = height;
}

void FXBase::BuildEffect(const std::string& body, bool make3D, int autoMaterial,
                         int maskDefaults) {
  autoMaterial_ = std::clamp(autoMaterial, 0, 9);
  if (!FindParam("Motion_Sens")) AddMotionGroup();
  const bool bodyHandlesInertia = fx::BodyHandlesInertia(body);
  genericInertia_ = !bodyHandlesInertia;
  AddEngineParams(make3D, maskDefaults);
  for (const auto& param : Params()) {
    std::string shown = param->GetName();
    std::replace(shown.begin(), shown.end(), '_', ' ');
    param->SetDisplayName(shown);
  }

  fx::ShaderSwitches switches;
  switches.make3D = make3D;
  switches.preEnabled = preEnabled_;
  switches.brand = brand_;
  switches.engineMotionParams = motionReveal_;
  switches.bodyHandlesInertia = bodyHandlesInertia;
  fx::EffectShaders shaders = fx::AssembleEffectShaders(body, switches);
  SetFragmentShaderCode(std::move(shaders.main));
  preSource_ = std::move(shaders.pre);
}

void FXBase::AddMotionGroup() {
  auto inGroup = [](auto param) {
    param->SetGroup("Motion");
    return param;
  };
  AddParam(inGroup(ParamOption::Create("Motion_Mode", {"No Motion", "Motion"}, 0)));
  AddParam(inGroup(ParamRange::Create("Motion", 1.f, {0.f, 1.f})));
  AddParam(inGroup(ParamRange::Create("Motion_Sens", 0.6f, {0.f, 1.f})));
  AddParam(inGroup(ParamRange::Create("Motion_Decay", 0.92f, {0.f, 0.99f})));
  motionReveal_ = true;
  motionAnalysis_ = true;
}

void FXBase::AddEngineParams(bool make3D, int maskDefaults) {
  if (make3D) AddParam(ParamRange::Create("Studio_3D", 0.f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Debris", 0.35f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Collide", 1.f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Ground", 1.f, {0.f, 1.f}));
  AddParam(ParamOption::Create("Material",
                               {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water",
                                "Viscous", "Gas Fire", "Light", "Sparks", "Sand Dust", "Digital"},
                               0));
  AddParam(ParamRange::Create("Edge_Smooth", 0.8f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Inertia", 1.f, {0.f, 2.f}));
  AddParam(ParamOption::Create("Scope", {"Full Frame", "Person"}, maskDefaults == 2 ? 0 : 1));
  AddParam(ParamOption::Create("Mask_Source", {"Alpha (TeskAlpha)", "Luma Key"},
                               maskDefaults == 1 ? 1 : 0));
  AddParam(ParamRange::Create("Luma_Key", 0.12f, {0.f, 1.f}));
  AddParam(ParamOption::Create("Render_Scale", {"Auto", "Full", "75%", "50%"}, 0));
}

FFResult FXBase::OnInit() {
  if (preEnabled_ &&
      !preShader_.Compile(ffglqs::QuickStartVertexShader(), ComposeFragmentShader(preSource_)))
    return FF_FAIL;
  return FF_SUCCESS;
}

FFResult FXBase::OnRender(const ProcessOpenGLStruct& frame) {
  if (frame.numInputTextures < 1 || !frame.inputTextures || !frame.inputTextures[0])
    return FF_FAIL;
  const FFGLTextureStruct& input = *frame.inputTextures[0];
  if (input.HardwareWidth == 0 || input.HardwareHeight == 0) return FF_FAIL;

  AfterFieldPasses();
  ffglex::FFGLShader& shader = mainShader();
  shader.Set("inputTexture", 0);
  shader.Set("maxUV", float(input.Width) / float(input.HardwareWidth),
             float(input.Height) / float(input.HardwareHeight));
  shader.Set("beatClock", StepBarClock());

  const FFGLViewportStruct viewport = currentViewport();
  ffglex::ScopedViewport frameViewport(GLint(viewport.x), GLint(viewport.y),
                                       GLsizei(viewport.width), GLsizei(viewport.height));
  ffglex::ScopedSamplerActivation unit0(0);
  ffglex::Scoped2DTextureBinding inputBinding(input.Handle);
  BeforeMainDraw();
  quad().Draw();
  AfterMainDraw();
  return FF_SUCCESS;
}

void FXBase::OnClean() {
  preShader_.Release();
}

float FXBase::StepBarClock() {
  const float phase = hostBarPhase();
  if (phase < lastBarPhase_ - 0.5f) ++barCount_;
  lastBarPhase_ = phase;
  return float(barCount_) + phase;
}
