/*
 * Takes one host frame from the input texture to the host's framebuffer. The Enable methods set
 * flags that BuildEffect turns into parameters and shader sources, so they must be called before
 * it; OnInit then compiles the passes, and OnRender runs them. A frame goes through stabilising,
 * the analysis fields, the echo captures, the pre and state passes, the layer and main passes, and
 * last an upscale or the debris. FrameValues carries the frame's sizes, input and settings from
 * stage to stage. The stages cannot be reordered freely: `frameInterval_` holds the previous step
 * until the middle of the fields stage, and later stages sample what earlier ones drew.
 */
#include "FXBase.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "FrameTextures.h"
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

void FXBase::EnableLayer(int instances, int colourVertices, int maxVertices) {
  layerEnabled_ = true;
  layer_.SetShape({instances, colourVertices, maxVertices});
}

void FXBase::EnableState(float scale, int iterations) {
  stateEnabled_ = true;
  stateScale_ = scale;
  // At least one pass, since with none the state would not move forward.
  stateIterations_ = std::max(1, iterations);
}

void FXBase::EnableHistory(int count, float scale, float defaultInterval) {
  // A count of 6 gives 4 slots. A count of 0 or less leaves `history_` null, which the other
  // methods test before they use it.
  const int slots = std::clamp(count, 0, fx::EchoRing::kMaxSlots);
  historyScale_ = scale;
  defaultCaptureInterval_ = defaultInterval;
  history_ = slots > 0 ? std::make_unique<fx::EchoHistory>(slots) : nullptr;
}

void FXBase::Specialise(fx::Specialisation specialisation) {
  // The layer's selector takes a copy first, because the next line moves the specialisation away.
  // Both selectors get the same declarations, so the main and the layer program can be specialised
  // on the same parameters.
  specialisedLayer_.Declare(specialisation);
  specialised_.Declare(std::move(specialisation));
}

void FXBase::BuildEffect(const std::string& body, bool make3D, int autoMaterial,
                         int maskDefaults) {
  autoMaterial_ = std::clamp(autoMaterial, 0, 9);
  // An effect that has declared Motion_Sens itself keeps its own controls, and `motionReveal_` and
  // `motionAnalysis_` then stay as they were. This has to come before the switches are filled,
  // since one of them copies `motionReveal_`.
  if (!FindParam("Motion_Sens")) AddMotionGroup();
  const bool bodyHandlesInertia = fx::BodyHandlesInertia(body);
  genericInertia_ = !bodyHandlesInertia;
  AddEngineParams(make3D, maskDefaults);
  // Runs after the engine's parameters are added so that they get a display name too. Only the
  // shown name changes, "Edge_Smooth" to "Edge Smooth"; lookups by FindParam still use the
  // underscores.
  for (const auto& param : Params()) {
    std::string shown = param->GetName();
    std::replace(shown.begin(), shown.end(), '_', ' ');
    param->SetDisplayName(shown);
  }

  fx::ShaderSwitches switches;
  switches.make3D = make3D;
  switches.preEnabled = preEnabled_;
  switches.stateEnabled = stateEnabled_;
  switches.layerEnabled = layerEnabled_;
  switches.brand = brand_;
  switches.engineMotionParams = motionReveal_;
  switches.bodyHandlesInertia = bodyHandlesInertia;
  fx::EffectShaders shaders = fx::AssembleEffectShaders(body, switches);
  for (fx::Specialisation& specialisation :
       fx::WrapperSpecialisations(genericInertia_, motionReveal_))
    Specialise(std::move(specialisation));
  // Copied before the source is moved away, because SpecialisedMainProgram later compiles the same
  // text again with defines in front of it.
  mainSource_ = shaders.main;
  SetFragmentShaderCode(std::move(shaders.main));
  preSource_ = std::move(shaders.pre);
  layerVertexSource_ = std::move(shaders.layerVertex);
  layerFragmentSource_ = std::move(shaders.layerFragment);
  stateSource_ = std::move(shaders.state);
}

void FXBase::AddMotionGroup() {
  auto inGroup = [](auto param) {
    param->SetGroup("Motion");
    return param;
  };
  // Starts on "No Motion", so RunStabStage asks for no reveal until the user switches it on. The
  // motion analysis is enabled all the same, because an effect or the debris may read its field.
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
  // `maskDefaults` picks the starting point of this option and the next: 2 starts on the full
  // frame, 1 on the person by luma key, and other values on the person by alpha.
  AddParam(ParamOption::Create("Scope", {"Full Frame", "Person"}, maskDefaults == 2 ? 0 : 1));
  AddParam(ParamOption::Create("Mask_Source", {"Alpha (TeskAlpha)", "Luma Key"},
                               maskDefaults == 1 ? 1 : 0));
  AddParam(ParamRange::Create("Luma_Key", 0.12f, {0.f, 1.f}));
  AddParam(ParamOption::Create("Render_Scale", {"Auto", "Full", "75%", "50%"}, 0));
}

FFResult FXBase::OnInit() {
  // The engine's programs in a fixed order; the first that fails stops GL initialisation.
  const bool built =
      maskPass_.CompileSampling() && maskPass_.CompileBlur() &&
      (!motionAnalysis_ || motionPass_.Compile()) &&
      (!stateEnabled_ || state_.Compile(ComposeFragmentShader(stateSource_))) &&
      (!preEnabled_ || pre_.Compile(ComposeFragmentShader(preSource_))) &&
      (!layerEnabled_ || layer_.Compile(ComposeVertexShader(layerVertexSource_),
                                        ComposeFragmentShader(layerFragmentSource_))) &&
      (!history_ || history_->Compile()) && physicsPass_.Compile() && stab_.Compile() &&
      maskPass_.CompileSmoothing() &&
      (!genericInertia_ || inertiaPass_.Compile());
  // Reset before the failure return, so that a failed start does not keep the needs found in
  // earlier programs.
  effectPassesRead_ = fx::kNoFields;
  if (!built) return FF_FAIL;
  // The needs are read from the compiled programs, so this can only follow the build. The main
  // program is left out here: which variant draws is decided frame by frame, and NeededFields adds
  // its needs then.
  if (preEnabled_) effectPassesRead_ = effectPassesRead_ | fx::FieldsReadBy(pre_.Program());
  if (layerEnabled_) effectPassesRead_ = effectPassesRead_ | fx::FieldsReadBy(layer_.Program());
  if (stateEnabled_) effectPassesRead_ = effectPassesRead_ | fx::FieldsReadBy(state_.Program());
  return FF_SUCCESS;
}

// Releases what OnInit built and what frames made on demand, such as the scaled output, the
// specialised programs and the share in the blank texture. Parameters and shader sources stay, so
// OnInit can build everything again.
void FXBase::OnClean() {
  fields_.Release();
  stab_.Release();
  maskPass_.Release();
  motionPass_.Release();
  physicsPass_.Release();
  inertiaPass_.Release();
  pre_.Release();
  layer_.Release();
  state_.Release();
  if (history_) history_->Release();
  scaledOutput_.Release();
  perfLog_.Release();
  stageTimer_.Release();
  debris_.Release();
  specialised_.Release();
  specialisedLayer_.Release();
  blank_.Release();
}

void FXBase::SetCyclePhase(double phase) {
  // The inverse of phase = time * Rate: phase 0.5 at Rate 2 sets the time to 0.25. The floor of
  // 0.01 keeps a Rate of 0 from dividing by zero.
  SetTime(phase / double(std::max(ParamOr("Rate", 1.f), 0.01f)));
}

// An absent parameter gives nullopt, which keeps it apart from one whose value is 0. The lookup
// holds `this`, so it must not outlive the instance.
fx::ParamLookup FXBase::Lookup() const {
  return [this](const char* name) {
    const ffglqs::Param* param = FindParam(name);
    return param ? std::optional<float>(param->GetValue()) : std::nullopt;
  };
}

// The fallback stands in only for a parameter the effect does not have; a present one is returned
// as it is, without a range check.
float FXBase::ParamOr(const char* name, float fallback) const {
  const ffglqs::Param* param = FindParam(name);
  return param ? param->GetValue() : fallback;
}

FFResult FXBase::OnRender(const ProcessOpenGLStruct& host) {
  if (host.numInputTextures < 1 || !host.inputTextures || !host.inputTextures[0])
    return FF_FAIL;
  const fx::FrameTextures::Scope frameTargets;
  const FFGLTextureStruct& input = *host.inputTextures[0];
  if (!fx::IsUsableInput(input, contextFeatures()) || !fx::CanDrawIntoBoundFramebuffer())
    return FF_FAIL;
  // Comes after the input checks, so refused frames do not move the watch: more than a second of
  // them counts as a jump on the next good frame. It comes before SetUpFrame, which makes the
  // released fields anew.
  if (seeks_.Jumped(hostTime())) ForgetEarlierFrames();
  FrameValues frame;
  if (!SetUpFrame(input, frame)) return FF_FAIL;

  const debris::Controls debris{ParamOr("Material", 0.f), ParamOr("Debris", 0.f),
                                ParamOr("Collide", 1.f), ParamOr("Ground", 1.f),
                                ParamOr("Inertia", 1.f)};
  // Chosen this early because the fields stage computes only what the program that will draw
  // samples, and a specialised variant may sample fewer fields than the general one.
  ffglex::FFGLShader* specialised = SpecialisedMainProgram();
  ffglex::FFGLShader& main = specialised ? *specialised : mainShader();

  stageTimer_.Mark(diag::kStab);
  // First of the stages, because it can replace `frame.input`, which the later passes sample.
  RunStabStage(input, frame);

  stageTimer_.Mark(diag::kFields);
  RunFieldsStage(frame, NeededFields(main, frame, debris::Wanted(debris)));
  AfterFieldPasses();

  stageTimer_.Mark(diag::kHist);
  if (history_) {
    const fx::Size slots = fx::HistorySize(frame.size, historyScale_);
    // With a Delay parameter the captures lie at least 0.02 s apart, even at Delay 0. Without one
    // the interval given to EnableHistory is used as it is.
    const float interval = FindParam("Delay")
                               ? std::max(fx::EchoRing::kMinInterval, ParamOr("Delay", 0.f))
                               : defaultCaptureInterval_;
    history_->Capture(slots, hostTime(), interval, frame.input, frame.maxU, frame.maxV, quad());
  }
  RunEffectPasses(frame);

  stageTimer_.Mark(diag::kMain);
  // Settled before the main pass, which needs to know whether it draws into an offscreen target
  // and at which size.
  const Output output = ChooseOutput(frame, debris);
  RunMainPass(frame, output, main);
  stageTimer_.Mark(diag::kBlit);
  if (output.route == Route::Scaled) scaledOutput_.Blit(quad());
  stageTimer_.Mark(diag::kDebris);
  if (output.route == Route::Debris) RunDebrisStage(debris);
  stageTimer_.FrameEnd();
  perfLog_.FrameEnd(frame.size.width, frame.size.height, frame.scale);
  return FF_SUCCESS;
}

// Drops what would smear the picture from before a seek into the one after it. The state memory
// and the echo slots need no call here: StateClock restarts on the same gap, and EchoRing refills
// its slots when time runs back or pauses for more than 1.5 s.
void FXBase::ForgetEarlierFrames() {
  fields_.Release();
  stab_.Forget();
  debris_.Forget();
  // A new object rather than Restart(), because the stab, mask and motion stages read the interval
  // before the next update, and Restart() would leave the old value in place for them.
  frameInterval_ = fx::FrameInterval();
}

bool FXBase::SetUpFrame(const FFGLTextureStruct& input, FrameValues& frame) {
  const FFGLViewportStruct instance = currentViewport();
  // The fields follow the size the host announced for the instance, while `frame.size` below comes
  // from the viewport bound now; the two can differ.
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
  // The used part of a texture that may be padded: a picture 1920 wide in a texture 2048 wide
  // gives 0.9375. Sampling beyond it would read the padding.
  frame.maxU = float(input.Width) / float(input.HardwareWidth);
  frame.maxV = float(input.Height) / float(input.HardwareHeight);
  GLint viewport[4];  // the frame viewport, which every pass puts back when it ends
  ffglex::CurrentViewport(viewport);
  frame.size = fx::Size{viewport[2], viewport[3]};
  frame.originX = viewport[0];
  frame.originY = viewport[1];
  perfLog_.FrameStart();

  const int scaleOption = FindParam("Render_Scale")
                              ? fx::RenderScaleOptionIndex(ParamOr("Render_Scale", 0.f))
                              : fx::kRenderScaleAuto;
  const float scale = fx::RenderScale(scaleOption, frame.size.width, frame.size.height);
  frame.scale = scale;
  frame.render = fx::RenderSize(frame.size, scale);
  frame.unclampedRenderHeight = fx::UnclampedRenderHeight(frame.size.height, scale);
  frame.scaled = fx::IsScaled(scale);
  // Reads the bar counter without advancing it; RunMainPass makes the frame's one step.
  frame.beat = bars_.Beat(hostBarPhase());

  const float maskSource = fx::SaneValue(ParamOr("Mask_Source", 0.f), 0.f, 2.f, 0.f);
  frame.maskMode = std::lround(maskSource);
  // Scope overrules the mask source: "Full Frame" gives mode 2. The negated comparison also sends
  // a value that is not a number to the full frame.
  if (FindParam("Scope") && !(ParamOr("Scope", 1.f) >= 0.5f)) frame.maskMode = 2;
  fx::AnalysisParams analysis;
  // The struct's own defaults serve as fallbacks, so an effect without one of these parameters
  // still gets a working value.
  analysis.edgeSmooth = ParamOr("Edge_Smooth", analysis.edgeSmooth);
  analysis.motionSens = ParamOr("Motion_Sens", analysis.motionSens);
  analysis.motionDecay = ParamOr("Motion_Decay", analysis.motionDecay);
  analysis.inertia = ParamOr("Inertia", analysis.inertia);
  analysis.lumaKey = ParamOr("Luma_Key", analysis.lumaKey);
  frame.analysis = analysis.Sanitised();
  // Asked for on each frame because the host's context may have changed; in the same context this
  // costs only a comparison.
  frame.blank = blank_.Acquire();
  return true;
}

void FXBase::RunStabStage(const FFGLTextureStruct& input, FrameValues& frame) {
  const fx::AnalysisParams& analysis = frame.analysis;
  fx::StabStage::Request request;
  // An effect without a Scope parameter counts as working on the person.
  request.personScope = !FindParam("Scope") || ParamOr("Scope", 1.f) >= 0.5f;
  request.edgeSmooth = analysis.edgeSmooth;
  request.revealWanted = motionReveal_ && ParamOr("Motion_Mode", 0.f) > 0.5f &&
                         ParamOr("Motion", 1.f) > 0.001f;
  request.hardwareWidth = input.HardwareWidth;
  request.hardwareHeight = input.HardwareHeight;
  request.render = frame.render;
  request.scaled = frame.scaled;
  // When the stage is not needed or cannot run, `frame.input` stays the host's own texture.
  if (!stab_.Prepare(request)) return;

  // Decays and smoothing run on the previous frame's interval.
  const float interval = frameInterval_.Seconds();
  fx::StabStage::PassValues values;
  values.hostInput = input.Handle;
  values.amin = fx::EdgeSmoothingWeight(analysis.edgeSmooth, interval);
  // More sensitivity lowers the threshold: 0.14 at 0, 0.074 at the default 0.6 and 0.03 at 1.
  values.threshold = 0.14f - 0.11f * analysis.motionSens;
  values.decay = fx::MotionDecayFactor(analysis.motionDecay, interval);
  frame.input = stab_.Run(values, quad());
}

fx::FieldNeeds FXBase::NeededFields(ffglex::FFGLShader& main, const FrameValues& frame,
                                    bool debris) const {
  // Starts from what the pre, layer, state and main programs sample, then drops what is switched
  // off and adds what the debris reads. The motion test stands after the debris line, because
  // debris may ask for motion in an effect without motion analysis. WithSources is last so that it
  // works on the final set.
  fx::FieldNeeds needs = effectPassesRead_ | fx::FieldsReadBy(main);
  needs.inertia = needs.inertia && genericInertia_ && frame.analysis.inertia > 0.f;
  if (debris) needs.mask = needs.motion = needs.physics = true;
  needs.motion = needs.motion && motionAnalysis_;
  return needs.WithSources();
}

void FXBase::RunFieldsStage(const FrameValues& frame, const fx::FieldNeeds& needs) {
  const fx::AnalysisParams& analysis = frame.analysis;
  // Taken before the update further down, so the mask and motion fields decay by the same interval
  // as the stab stage.
  const float previousInterval = frameInterval_.Seconds();
  fields_.Resume(needs);

  if (needs.mask) {
    fx::MaskPass::Inputs mask;
    mask.input = frame.input;
    mask.maxU = frame.maxU;
    mask.maxV = frame.maxV;
    mask.maskMode = frame.maskMode;
    mask.lumaKey = analysis.lumaKey;
    mask.amin = fx::EdgeSmoothingWeight(analysis.edgeSmooth, previousInterval);
    maskPass_.Run(fields_, mask, quad());
  }

  if (needs.motion) {
    fx::MotionPass::Inputs motion;
    motion.input = frame.input;
    motion.maxU = frame.maxU;
    motion.maxV = frame.maxV;
    motion.sensitivity = analysis.motionSens;
    motion.decay = fx::MotionDecayFactor(analysis.motionDecay, previousInterval);
    motionPass_.Run(fields_, motion, quad());
  }

  // From here on the frame runs on its own interval.
  frameInterval_.Update(hostTime());
  if (needs.physics) physicsPass_.Run(fields_, frameInterval_.Seconds(), analysis.inertia, quad());
  // The aspect is height over width, 0.5625 for 1920 x 1080; the floor of 1 guards against a width
  // of zero.
  if (needs.inertia && fields_.Inertia().Exists())
    inertiaPass_.Run(fields_, float(frame.size.height) / float(std::max(1, frame.size.width)),
                     quad());
}

void FXBase::RunEffectPasses(const FrameValues& frame) {
  stageTimer_.Mark(diag::kPre);
  // The pre pass goes before the state pass, which can sample its result. The callbacks are called
  // inside Run, once the program is bound.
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
  stageTimer_.Mark(diag::kState);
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
  // Must follow the other bindings of this method, since it fills the samplers they left without a
  // texture.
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

// Debris takes the main pass's picture at the render size and draws the final frame
// itself; a scaled frame without debris is upscaled by the blit; otherwise the main pass
// draws straight into the host's framebuffer.
FXBase::Output FXBase::ChooseOutput(const FrameValues& frame, const debris::Controls& debris) {
  // The preset is read without a further test, so Wanted may say yes only when SelectPreset yields
  // one.
  if (debris::Wanted(debris)) {
    const int preset = *debris::SelectPreset(debris.material, autoMaterial_);
    if (fx::RenderTarget* target = debris_.Prepare(frame.render, preset))
      return {Route::Debris, target};
  }
  // Also reached when the debris target could not be made, so a reduced frame is still upscaled.
  // If this target fails too, the main pass draws straight to the host at full size.
  if (frame.scaled) {
    if (fx::RenderTarget* target = scaledOutput_.Acquire(frame.render))
      return {Route::Scaled, target};
  }
  return {};
}

void FXBase::RunMainPass(const FrameValues& frame, const Output& output,
                         ffglex::FFGLShader& shader) {
  fx::RenderTarget* offscreen = output.target;
  // Uniform values belong to one GL program, so a specialised variant needs the clock and the
  // parameters sent to it below.
  const bool specialised = &shader != &mainShader();
  // The size of the frame being drawn, as the pre pass had it: the host may draw into a
  // viewport other than the size it last announced.
  const fx::Size drawn = offscreen ? frame.render : frame.size;
  // An offscreen target is drawn from its corner, while the host's viewport may start elsewhere.
  // Fragment coordinates include that start, so the layer lookup is given the origin.
  const GLint originX = offscreen ? 0 : frame.originX, originY = offscreen ? 0 : frame.originY;
  // Here rather than in RunEffectPasses, because the layers must have the size the main pass draws
  // at, known only once the output is chosen. It also has to finish before the main pass samples
  // them.
  if (layerEnabled_) RunLayerPass(frame, drawn, originX, originY);
  {
    // Left empty when drawing straight to the host, whose framebuffer and viewport are already
    // bound. Otherwise they end with this block, so the blit or the debris that follows draws into
    // the host's framebuffer.
    std::optional<ffglex::ScopedFBOBinding> binding;
    std::optional<ffglex::ScopedViewport> viewport;
    if (offscreen) {
      offscreen->Clear();
      binding.emplace(offscreen->FramebufferName());
      viewport.emplace(0, 0, frame.render.width, frame.render.height);
    }
    ffglex::ScopedShaderBinding program(shader.GetGLID());
    if (specialised) {
      SendDefaultUniforms(shader);
      SendParameterUniforms(shader);
    }
    fx::PassTextures textures(shader);
    SendFrameInputs(shader, textures, frame, bars_.Step(hostBarPhase()));
    shader.Set("resolution", float(drawn.width), float(drawn.height));
    if (genericInertia_) textures.Bind("inertiaField", 15, fields_.Inertia().TextureName());
    if (motionReveal_ && stab_.Reveal().Exists())
      textures.Bind("revealField", 6, stab_.Reveal().Read().TextureName());
    if (history_) history_->BindResult(shader, textures, hostTime());
    if (stateEnabled_) state_.BindResult(shader, textures);
    if (preEnabled_) pre_.BindResult(shader, textures);
    if (layerEnabled_) {
      layer_.BindResult(textures);
      shader.Set("fxLayerOrigin", float(originX), float(originY));
    }
    // Last of the bindings: the passes above bind nothing when their targets are absent, and their
    // samplers then read transparent black.
    textures.BindBlankToTheRest(frame.blank);

    if (brand_) BindBrandInputs(shader.GetGLID());
    // Both hooks run with the program, its textures and the target still bound, so an effect can
    // add inputs of its own before the draw.
    BeforeMainDraw();
    quad().Draw();
    AfterMainDraw();
    if (brand_) ReleaseBrandInputs();
  }
}

void FXBase::RunLayerPass(const FrameValues& frame, fx::Size drawn, GLint originX,
                          GLint originY) {
  ffglex::FFGLShader* specialised = SpecialisedLayerProgram();
  // The same conditions under which NeededFields keeps the inertia field, plus the field's
  // existence. Without lag a 0 is passed below, and the layer pass skips the reach.
  const bool lagging =
      genericInertia_ && frame.analysis.inertia > 0.f && fields_.Inertia().Exists();
  layer_.Run(drawn, specialised ? *specialised : layer_.Program(),
             [&](ffglex::FFGLShader& shader, fx::PassTextures& textures) {
               SendDefaultUniforms(shader);
               SendParameterUniforms(shader);
               shader.Set("resolution", float(drawn.width), float(drawn.height));
               shader.Set("fxLayerOrigin", float(originX), float(originY));
               SendFrameInputs(shader, textures, frame, frame.beat);
               if (genericInertia_)
                 textures.Bind("inertiaField", 15, fields_.Inertia().TextureName());
               if (preEnabled_) pre_.BindResult(shader, textures);
               textures.BindBlankToTheRest(frame.blank);
             },
             lagging ? fields_.Inertia().TextureName() : 0, quad());
}

void FXBase::RunDebrisStage(const debris::Controls& controls) {
  debris::FrameInputs inputs;
  // NeededFields asks for mask, motion and physics whenever debris is wanted, so these fields have
  // been computed for this frame.
  inputs.maskField = fields_.MaskPair().Read().TextureName();
  if (motionAnalysis_) inputs.motionField = fields_.MotionPair().Read().TextureName();
  inputs.physicsField = fields_.PhysicsPair().Read().TextureName();
  // By now the fields stage has updated it, so the debris moves by this frame's own step.
  inputs.frameInterval = frameInterval_.Seconds();
  inputs.preset = *debris::SelectPreset(controls.material, autoMaterial_);
  inputs.controls = controls;
  debris_.Run(inputs, quad());
}

ffglex::FFGLShader* FXBase::SpecialisedMainProgram() {
  // Null when no variant applies, and the caller then draws with the general program. The defines
  // go in front of the body before composing, so they take effect throughout it.
  return specialised_.Select(
      Lookup(),
      [this](ffglex::FFGLShader& program, const std::string& defines) {
        return program.Compile(ffglqs::QuickStartVertexShader(),
                               ComposeFragmentShader(defines + mainSource_));
      });
}

ffglex::FFGLShader* FXBase::SpecialisedLayerProgram() {
  return specialisedLayer_.Select(
      Lookup(),
      [this](ffglex::FFGLShader& program, const std::string& defines) {
        // Both stages are compiled with the same defines, so that they agree on the values fixed
        // in them.
        return program.Compile(ComposeVertexShader(defines + layerVertexSource_),
                               ComposeFragmentShader(defines + layerFragmentSource_));
      });
}
