#include "FXBase.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "HostFrame.h"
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
  preFixedSize_ = fx::Size{width, height};
}

void FXBase::EnableState(float scale, int iterations) {
  stateEnabled_ = true;
  stateScale_ = scale;
  stateIterations_ = std::max(1, iterations);
}

void FXBase::EnableHistory(int count, float scale, float defaultInterval) {
  const int slots = std::clamp(count, 0, fx::EchoRing::kMaxSlots);
  historyScale_ = scale;
  defaultCaptureInterval_ = defaultInterval;
  history_ = slots > 0 ? std::make_unique<fx::EchoHistory>(slots) : nullptr;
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
  switches.stateEnabled = stateEnabled_;
  switches.brand = brand_;
  switches.engineMotionParams = motionReveal_;
  switches.bodyHandlesInertia = bodyHandlesInertia;
  fx::EffectShaders shaders = fx::AssembleEffectShaders(body, switches);
  SetFragmentShaderCode(std::move(shaders.main));
  preSource_ = std::move(shaders.pre);
  stateSource_ = std::move(shaders.state);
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
  if (preEnabled_ && !pre_.Compile(ComposeFragmentShader(preSource_))) return FF_FAIL;
  if (stateEnabled_ && !state_.Compile(ComposeFragmentShader(stateSource_))) return FF_FAIL;
  if (history_ && !history_->Compile()) return FF_FAIL;
  return FF_SUCCESS;
}

void FXBase::OnClean() {
  fields_.Release();
  stab_.Release();
  pre_.Release();
  state_.Release();
  if (history_) history_->Release();
  scaledOutput_.Release();
  blank_.Release();
}

float FXBase::ParamOr(const char* name, float fallback) const {
  const ffglqs::Param* param = FindParam(name);
  return param ? param->GetValue() : fallback;
}

FFResult FXBase::OnRender(const ProcessOpenGLStruct& host) {
  if (host.numInputTextures < 1 || !host.inputTextures || !host.inputTextures[0])
    return FF_FAIL;
  const FFGLTextureStruct& input = *host.inputTextures[0];
  if (!fx::IsUsableInput(input) || !fx::CanDrawIntoBoundFramebuffer()) return FF_FAIL;
  FrameValues frame;
  if (!SetUpFrame(input, frame)) return FF_FAIL;

  RunStabStage(input, frame);

  // The field passes read the previous frame's interval; everything after them this one's.
  frameInterval_.Update(hostTime());
  AfterFieldPasses();

  if (history_) {
    const fx::Size slots = fx::HistorySize(frame.size, historyScale_);
    const float interval = FindParam("Delay")
                               ? std::max(fx::EchoRing::kMinInterval, ParamOr("Delay", 0.f))
                               : defaultCaptureInterval_;
    history_->Capture(slots, hostTime(), interval, frame.input, frame.maxU, frame.maxV, quad());
  }
  RunEffectPasses(frame);
  RunMainPass(frame);
  return FF_SUCCESS;
}

bool FXBase::SetUpFrame(const FFGLTextureStruct& input, FrameValues& frame) {
  // A texture without pixels has no visible fraction to sample.
  if (input.HardwareWidth == 0 || input.HardwareHeight == 0) return false;

  const FFGLViewportStruct instance = currentViewport();
  switch (fields_.Ensure(fx::FieldSize(int(instance.width), int(instance.height)),
                         motionAnalysis_, genericInertia_)) {
    case fx::FieldSet::Result::Failed:
      return false;
    case fx::FieldSet::Result::Recreated:
      frameInterval_.Restart();
      break;
    case fx::FieldSet::Result::Kept:
      break;
  }

  frame.input = input.Handle;
  frame.maxU = float(input.Width) / float(input.HardwareWidth);
  frame.maxV = float(input.Height) / float(input.HardwareHeight);
  GLint viewport[4];  // the frame viewport, which every pass puts back when it ends
  glGetIntegerv(GL_VIEWPORT, viewport);
  frame.size = fx::Size{viewport[2], viewport[3]};

  const int scaleOption = FindParam("Render_Scale")
                              ? fx::RenderScaleOptionIndex(ParamOr("Render_Scale", 0.f))
                              : fx::kRenderScaleAuto;
  const float scale = fx::RenderScale(scaleOption, frame.size.width, frame.size.height);
  frame.render = fx::RenderSize(frame.size, scale);
  frame.unclampedRenderHeight = fx::UnclampedRenderHeight(frame.size.height, scale);
  frame.scaled = fx::IsScaled(scale);
  frame.bigOutput =
      genericInertia_ && double(frame.render.width) * double(frame.render.height) > 4000000.0;
  frame.beat = bars_.Beat(hostBarPhase());
  frame.blank = blank_.Acquire();
  return true;
}

void FXBase::RunStabStage(const FFGLTextureStruct& input, const FrameValues& frame) {
  fx::StabStage::Request request;
  request.personScope = !FindParam("Scope") || ParamOr("Scope", 1.f) >= 0.5f;
  request.edgeSmooth = ParamOr("Edge_Smooth", 0.8f);
  request.revealWanted = motionReveal_ && ParamOr("Motion_Mode", 0.f) > 0.5f &&
                         ParamOr("Motion", 1.f) > 0.001f;
  request.hardwareWidth = input.HardwareWidth;
  request.hardwareHeight = input.HardwareHeight;
  request.render = frame.render;
  request.scaled = frame.scaled;
  stab_.Prepare(request);
}

void FXBase::RunEffectPasses(const FrameValues& frame) {
  if (preEnabled_) {
    const fx::PreTargetShape shape =
        fx::PreShape(frame.render, frame.unclampedRenderHeight, fx::kDefaultPreScale,
                     fx::kDefaultPrePixelBudget, preFixedSize_);
    pre_.Run(
        shape,
        [&](ffglex::FFGLShader& shader, fx::PassTextures& textures) {
          SendEffectInputs(shader, textures, frame, frame.scaled ? frame.render : frame.size);
        },
        quad());
  }
  if (stateEnabled_) {
    const fx::Size size = fx::StateSize(frame.size, stateScale_);
    state_.Run(
        size, stateIterations_, hostTime(),
        [&](ffglex::FFGLShader& shader, fx::PassTextures& textures) {
          SendEffectInputs(shader, textures, frame, frame.size);
          if (preEnabled_) pre_.BindResult(shader, textures);
        },
        quad());
  }
}

void FXBase::SendEffectInputs(ffglex::FFGLShader& shader, fx::PassTextures& textures,
                              const FrameValues& frame, fx::Size resolution) {
  SendDefaultUniforms(shader);
  SendParameterUniforms(shader);
  shader.Set("resolution", float(resolution.width), float(resolution.height));
  SendFrameInputs(shader, textures, frame, frame.beat);
  textures.BindBlankToTheRest(frame.blank);
}

void FXBase::SendFrameInputs(ffglex::FFGLShader& shader, fx::PassTextures& textures,
                             const FrameValues& frame, float beat) {
  textures.Bind("inputTexture", 0, frame.input);
  shader.Set("maxUV", frame.maxU, frame.maxV);
  textures.Bind("maskField", 1, fields_.MaskPair().Read().TextureName());
  const fx::Size fieldSize = fields_.RecordedSize();
  shader.Set("fieldTexel", 1.f / float(fieldSize.width), 1.f / float(fieldSize.height));
  shader.Set("beatClock", beat);
  if (motionAnalysis_) textures.Bind("motionField", 3, fields_.MotionPair().Read().TextureName());
  textures.Bind("physField", 5, fields_.PhysicsPair().Read().TextureName());
}

void FXBase::RunMainPass(const FrameValues& frame) {
  fx::RenderTarget* offscreen = frame.scaled ? scaledOutput_.Acquire(frame.render) : nullptr;
  ffglex::FFGLShader& shader = mainShader();
  {
    std::optional<ffglex::ScopedFBOBinding> binding;
    std::optional<ffglex::ScopedViewport> viewport;
    if (offscreen) {
      offscreen->Clear();
      binding.emplace(offscreen->FramebufferName());
      viewport.emplace(0, 0, frame.render.width, frame.render.height);
    }
    ffglex::ScopedShaderBinding program(shader.GetGLID());
    fx::PassTextures textures(shader);
    SendFrameInputs(shader, textures, frame, bars_.Step(hostBarPhase()));
    // The size of the frame being drawn, as the pre pass had it: the host may draw into a
    // viewport other than the size it last announced.
    const fx::Size drawn = offscreen ? frame.render : frame.size;
    shader.Set("resolution", float(drawn.width), float(drawn.height));
    if (genericInertia_) {
      shader.Set("fxInertiaPre", frame.bigOutput ? 1.f : 0.f);
      if (frame.bigOutput) textures.Bind("inertiaField", 15, fields_.Inertia().TextureName());
    }
    if (motionReveal_ && stab_.Reveal().Exists())
      textures.Bind("revealField", 6, stab_.Reveal().Read().TextureName());
    if (history_) history_->BindResult(shader, textures, hostTime());
    if (stateEnabled_) state_.BindResult(shader, textures);
    if (preEnabled_) pre_.BindResult(shader, textures);
    textures.BindBlankToTheRest(frame.blank);

    if (brand_) BindBrandInputs(shader.GetGLID());
    BeforeMainDraw();
    quad().Draw();
    AfterMainDraw();
    if (brand_) ReleaseBrandInputs();
  }
  if (offscreen) scaledOutput_.Blit(quad());
}
