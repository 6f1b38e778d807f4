/*
 * Runs an effect's life in one GL context: InitGL registers the instance there and builds its
 * program, ProcessOpenGL draws frames, and DeInitGL undoes it all. Each frame steps the clock
 * first, then sends the uniforms, then hands over to the derived effect's hooks. The parameter
 * list both declares the uniforms in the composed shaders and supplies their values.
 */
#include "Effect.h"

#include <cmath>
#include <utility>

#include "ContextLeftovers.h"
#include "Platform.h"
#include "Scopes.h"
#include "ShaderComposer.h"

namespace ffglqs {
namespace {

// Copied by each constructor, so a change reaches only effects created afterwards.
Effect::ClockSource defaultClockSource = Effect::ClockSource::WallClock;

}  // namespace

void Effect::SetDefaultClockSource(ClockSource source) { defaultClockSource = source; }

Effect::Effect(bool supportTopLeftTextureOrientation)
    : CFFGLPlugin(supportTopLeftTextureOrientation),
      clockSource_(defaultClockSource),
      startNanoseconds_(platform::MonotonicNanoseconds()) {}

FFResult Effect::InitGL(const FFGLViewportStruct& viewport) {
  // The instance lives in the context current now; what others left there goes first.
  context_ = platform::CurrentGLContext();
  contextFeatures_ = ffglex::ContextFeatures::OfCurrentContext();
  ffglex::ContextLeftovers::Process().Enter(context_);
  ffglex::ContextLeftovers::Process().DeleteForCurrentContext();
  Resize(viewport);
  // From here a failure goes through DeInitGL, which also takes back the Enter above.
  if (!shader_.Compile(ffglqs::QuickStartVertexShader(),
                       ComposeFragmentShader(fragmentShaderCode_))) {
    DeInitGL();
    return FF_FAIL;
  }
  quad_.Initialise();
  if (OnInit() != FF_SUCCESS) {
    DeInitGL();
    return FF_FAIL;
  }
  return FF_SUCCESS;
}

FFResult Effect::DeInitGL() {
  shader_.Release();
  quad_.Release();
  OnClean();
  // Leaving comes after the releases, while the instance still counts as living in its context.
  // The exchange clears context_, so a second DeInitGL cannot leave twice.
  if (context_) ffglex::ContextLeftovers::Process().Leave(std::exchange(context_, nullptr));
  return FF_SUCCESS;
}

FFResult Effect::ProcessOpenGL(const ProcessOpenGLStruct& frame) {
  // In another context the instance's names mean other objects: such a frame is refused
  // before any GL call, and the instance goes on when its own context comes back.
  if (!shader_.IsReady() || platform::CurrentGLContext() != context_) return FF_FAIL;
  ffglex::ContextLeftovers::Process().DeleteForCurrentContext();
  // Refused frames return before this, so they advance neither the frame count nor the clock.
  StepClock();
  ffglex::ScopedFrameTargets targets;
  ffglex::ScopedShaderBinding binding(shader_.GetGLID());
  SendDefaultUniforms(shader_);
  SendParameterUniforms(shader_);
  OnUpdate();
  return OnRender(frame);
}

std::vector<std::string> Effect::ParameterNames() const {
  std::vector<std::string> names;
  for (const auto& param : Params()) names.push_back(param->GetName());
  return names;
}

std::string Effect::ComposeFragmentShader(const std::string& code) const {
  return ffglqs::ComposeFragmentShader(ParameterNames(), code);
}

std::string Effect::ComposeVertexShader(const std::string& code) const {
  return ffglqs::ComposeVertexShader(ParameterNames(), code);
}

void Effect::SendDefaultUniforms(ffglex::FFGLShader& shader) const {
  const FFGLViewportStruct viewport = currentViewport();
  shader.Set("time", time_);
  shader.Set("deltaTime", deltaTime_);
  shader.Set("frame", int(frame_));
  shader.Set("resolution", float(viewport.width), float(viewport.height));
  shader.Set("bpm", hostBpm());
  shader.Set("phase", hostBarPhase());
}

void Effect::SendParameterUniforms(ffglex::FFGLShader& shader) const {
  for (const auto& param : Params()) shader.Set(param->GetName().c_str(), param->GetValue());
}

void Effect::StepClock() {
  // Counted before the uniforms are sent, so the first drawn frame is 1.
  ++frame_;
  float now;
  if (clockSource_ == ClockSource::HostTime) {
    // Wrapping in double before narrowing keeps float steps below 4096 s at about 0.25 ms or
    // finer, however long the host has run.
    now = float(std::fmod(hostTime(), 4096.0));
    const float step = now - lastClock_;
    // A jump from 10 s to 12 s gives a delta of 0.25, and a step back or the wrap to 0 gives 0.
    // Only the delta is limited; time_ follows the jump.
    deltaTime_ = step > 0.25f ? 0.25f : (step > 0.f ? step : 0.f);
  } else {
    const int64_t elapsed = platform::MonotonicNanoseconds() - startNanoseconds_;
    // Nanoseconds to milliseconds to seconds: 2,500,000,000 becomes 2500, then 2.5.
    now = float(elapsed) / 1000000.f / 1000.f;
    // lastClock_ starts at 0, so the first delta spans the time since construction.
    deltaTime_ = now - lastClock_;
  }
  time_ = now;
  lastClock_ = now;
}

}  // namespace ffglqs
