// The engine every effect of the family derives from. A derived effect declares its
// parameters, opts into engine services and hands its shader body to BuildEffect;
// the engine adds its own parameters, assembles the shaders, compiles its programs at
// GL initialisation and runs the frame.
#pragma once

#include <memory>
#include <string>

#include "AnalysisParams.h"
#include "BlankTexture.h"
#include "Clocks.h"
#include "DebrisSystem.h"
#include "EchoHistory.h"
#include "Effect.h"
#include "EffectPasses.h"
#include "FieldSet.h"
#include "MaskPass.h"
#include "MotionPass.h"
#include "PassTimer.h"
#include "PerfLog.h"
#include "PassTextures.h"
#include "PhysicsPass.h"
#include "ScaledOutput.h"
#include "SizeRules.h"
#include "Specialisation.h"
#include "StabStage.h"

class FXBase : public ffglqs::Effect {
 public:
  // The engine's own debris preset of the effect ("Auto" material), 0..9.
  int GetAutoMaterial() const { return autoMaterial_; }

  // Sets the host time so that the effect's cycle (time x Rate: Shatter and the Slices
  // break up and fall once per cycle) stands at `phase` (0 <= phase < 1) of its first
  // cycle, for a front that plays one cycle over a span of its own (a transition).
  void SetCyclePhase(double phase);

 protected:
  FXBase();

  // Pre pass with a fixed table of width x height texels (four 32-bit float channels).
  void EnablePre(int width, int height);
  // Layer pass: `instances` elements drawn as geometry by the body's fxLayerVertex and
  // fxLayerFragment, `colourVertices` each into the colour layer and `maxVertices` each
  // into the maxima layer, read by the main pass (see LayerPass).
  void EnableLayer(int instances, int colourVertices, int maxVertices);
  // State memory at `scale` of the frame, updated `iterations` times per frame.
  void EnableState(float scale, int iterations);
  // `count` (1..4) past input frames at `scale` of the frame, captured every "Delay"
  // seconds, or every `defaultInterval` seconds when the effect has no "Delay".
  void EnableHistory(int count, float scale, float defaultInterval);
  // A define of the main program that follows from the parameters (see Specialisation.h).
  void Specialise(fx::Specialisation specialisation);
  // Adds the engine parameters after the effect's own and assembles its shaders.
  // maskDefaults: 2 keys the full frame by alpha, 1 a person by luma, else a person by alpha.
  void BuildEffect(const std::string& body, bool make3D, int autoMaterial, int maskDefaults);

  FFResult OnInit() override;
  FFResult OnRender(const ProcessOpenGLStruct& frame) override;
  void OnClean() override;

  // The debris stage as the last frame left it.
  const debris::DebrisSystem& Debris() const { return debris_; }
  // The analysis fields and the stab stage as the last frame left them, for checks.
  fx::FieldSet& Fields() { return fields_; }
  fx::StabStage& Stab() { return stab_; }

  // Extension points for derived effects.
  virtual void BeforeMainDraw() {}
  virtual void AfterMainDraw() {}
  virtual void AfterFieldPasses() {}
  virtual void BindBrandInputs(GLuint /*program*/) {}
  virtual void ReleaseBrandInputs() {}

 private:
  // Everything a frame's passes share, worked out at its start.
  struct FrameValues {
    GLuint input = 0;  // the current input: the host's, or the stabilised one
    float maxU = 1.f, maxV = 1.f;
    fx::Size size;    // W x H of the frame viewport
    int originX = 0, originY = 0;  // its lower left corner
    fx::Size render;  // Wr x Hr
    float scale = 1.f;
    int unclampedRenderHeight = 0;
    bool scaled = false;
    float beat = 0.f;  // bar counter before this frame's step, plus the bar phase
    int maskMode = 0;  // 0 alpha, 1 luma key, 2 the whole frame
    fx::AnalysisParams analysis;  // made safe for the fields
    GLuint blank = 0;  // what effect-pass samplers without a texture read
  };

  void AddMotionGroup();
  void AddEngineParams(bool make3D, int maskDefaults);
  // A parameter's value, or `fallback` when the effect has no such parameter.
  float ParamOr(const char* name, float fallback) const;
  // The parameters by name, for the specialisations.
  fx::ParamLookup Lookup() const;

  // After a seek of the host time: what the engine carried over from earlier input
  // frames (fields, stabilisation and reveal, debris, the frame interval) starts anew, as
  // in a new instance, so a frame after a seek does not depend on where the time came from.
  void ForgetEarlierFrames();
  bool SetUpFrame(const FFGLTextureStruct& input, FrameValues& frame);
  // Stabilises the input when due; the stabilised frame becomes the current input.
  void RunStabStage(const FFGLTextureStruct& input, FrameValues& frame);
  // The fields this frame reads: those the main program `main` or a pass of the effect
  // samples, the inertia low-pass while Inertia moves the picture, and with debris every
  // field the debris stage reads; with what they are computed from.
  fx::FieldNeeds NeededFields(ffglex::FFGLShader& main, const FrameValues& frame,
                              bool debris) const;
  // Mask, motion, this frame's interval, physics and the inertia low-pass, as far as
  // `needs` asks for them.
  void RunFieldsStage(const FrameValues& frame, const fx::FieldNeeds& needs);
  void RunEffectPasses(const FrameValues& frame);
  // Where the main pass draws, and the pass that then brings its picture to the host.
  enum class Route { Direct, Scaled, Debris };
  struct Output {
    Route route = Route::Direct;
    fx::RenderTarget* target = nullptr;  // null when drawing directly
  };
  Output ChooseOutput(const FrameValues& frame, const debris::Controls& debris);
  void RunMainPass(const FrameValues& frame, const Output& output, ffglex::FFGLShader& shader);
  void RunDebrisStage(const debris::Controls& controls);
  // The main and the layer program compiled for the frame's settings; null to draw the
  // general one.
  ffglex::FFGLShader* SpecialisedMainProgram();
  ffglex::FFGLShader* SpecialisedLayerProgram();
  // The effect's elements into the layers the main pass reads, at the size it draws.
  void RunLayerPass(const FrameValues& frame, fx::Size drawn, GLint originX, GLint originY);
  // The clock, the parameters, `resolution` and the frame's inputs for the bound pre or
  // state program.
  void SendEffectInputs(ffglex::FFGLShader& shader, fx::PassTextures& textures,
                        const FrameValues& frame, fx::Size resolution);
  // The current input, the analysis fields, `maxUV`, `fieldTexel` and `beatClock`.
  void SendFrameInputs(ffglex::FFGLShader& shader, fx::PassTextures& textures,
                       const FrameValues& frame, float beat);

  // Configuration, fixed after construction.
  int autoMaterial_ = 0;
  bool brand_ = false;
  bool motionAnalysis_ = false;
  bool motionReveal_ = false;
  bool genericInertia_ = false;
  bool preEnabled_ = false;
  fx::Size preFixedSize_;
  bool layerEnabled_ = false;
  bool stateEnabled_ = false;
  float stateScale_ = fx::kDefaultStateScale;
  int stateIterations_ = 1;
  float historyScale_ = fx::kDefaultHistoryScale;
  float defaultCaptureInterval_ = 0.1f;
  std::string mainSource_;
  std::string preSource_;
  std::string layerVertexSource_;
  std::string layerFragmentSource_;
  std::string stateSource_;

  // Targets and programs, released at every GL teardown.
  fx::FieldNeeds effectPassesRead_ = fx::kNoFields;  // by the pre, layer and state programs
  fx::FieldSet fields_;
  fx::StabStage stab_;
  fx::MaskPass maskPass_;
  fx::MotionPass motionPass_;
  fx::PhysicsPass physicsPass_;
  fx::InertiaPass inertiaPass_;
  fx::PrePass pre_;
  fx::LayerPass layer_;
  fx::StateMemory state_;
  std::unique_ptr<fx::EchoHistory> history_;
  fx::ScaledOutput scaledOutput_;
  debris::DebrisSystem debris_;
  fx::SpecialisedPrograms specialised_;
  fx::SpecialisedPrograms specialisedLayer_;
  fx::BlankTexture blank_;

  diag::PerfLog perfLog_;
  diag::StageTimer stageTimer_;

  // Clocks; they survive teardown.
  fx::FrameInterval frameInterval_;
  fx::BarCounter bars_;
  fx::SeekWatch seeks_;
};
