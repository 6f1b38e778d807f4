// The quick-start effect: one input, parameter objects whose values reach the shaders
// as uniforms of the same names, the effect's main program composed from its fragment
// code, a full-screen quad and the shader clock. Derived effects implement the hooks.
#pragma once

#include <cstdint>
#include <string>

#include "ContextFeatures.h"
#include "Platform.h"
#include "Plugin.h"
#include "ScreenQuad.h"
#include "Shader.h"

namespace ffglqs {

class Effect : public CFFGLPlugin {
 public:
  FFResult InitGL(const FFGLViewportStruct& viewport) final;
  FFResult DeInitGL() final;
  FFResult ProcessOpenGL(const ProcessOpenGLStruct& frame) final;

  // Shader clock as the shaders see it.
  float GetTime() const { return time_; }
  float GetDeltaTime() const { return deltaTime_; }
  int32_t GetFrame() const { return frame_; }

  // Where the shader clock takes its time from: the wall clock since construction, or
  // the host's time (FF_SET_TIME), so that motion follows the host's transport and not
  // how fast frames render. An instance starts with the library's default (the wall
  // clock unless the front that loads the library chose otherwise).
  enum class ClockSource { WallClock, HostTime };
  void SetClockSource(ClockSource source) { clockSource_ = source; }
  static void SetDefaultClockSource(ClockSource source);

 protected:
  explicit Effect(bool supportTopLeftTextureOrientation);

  // Called after the main program and the quad exist, in the host's GL context.
  virtual FFResult OnInit() { return FF_SUCCESS; }
  virtual void OnUpdate() {}
  // One frame, with the main program bound and its uniforms sent.
  virtual FFResult OnRender(const ProcessOpenGLStruct& frame) = 0;
  // Releases the derived effect's GL objects; runs at every teardown.
  virtual void OnClean() {}

  void SetFragmentShaderCode(std::string code) { fragmentShaderCode_ = std::move(code); }
  // Full fragment shader text for `code`: prelude and parameter uniforms in front.
  std::string ComposeFragmentShader(const std::string& code) const;
  // The same for a vertex stage of the effect's own.
  std::string ComposeVertexShader(const std::string& code) const;

  // Sends time, deltaTime, frame, resolution, bpm and phase to the bound program.
  void SendDefaultUniforms(ffglex::FFGLShader& shader) const;
  // Sends every parameter value to the bound program.
  void SendParameterUniforms(ffglex::FFGLShader& shader) const;

  ffglex::FFGLShader& mainShader() { return shader_; }
  // What the instance's context offers, as asked of it at GL initialisation.
  const ffglex::ContextFeatures& contextFeatures() const { return contextFeatures_; }
  const ffglex::FFGLScreenQuad& quad() const { return quad_; }

 private:
  // The parameter names in index order, one uniform each in a composed stage.
  std::vector<std::string> ParameterNames() const;
  void StepClock();

  std::string fragmentShaderCode_;
  ffglex::FFGLShader shader_;
  ffglex::FFGLScreenQuad quad_;
  // The GL context of GL initialisation, where all the instance's objects live.
  platform::ContextHandle context_ = nullptr;
  ffglex::ContextFeatures contextFeatures_;

  ClockSource clockSource_;
  int64_t startNanoseconds_;
  float time_ = 0.f;
  float deltaTime_ = 0.f;
  int32_t frame_ = 0;
  float lastClock_ = 0.f;
};

}  // namespace ffglqs
