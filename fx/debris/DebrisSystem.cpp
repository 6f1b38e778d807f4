/*
 * Moves a fixed number of debris pieces on the GPU and draws them with the effect's picture.
 * Prepare hands out the pooled target that holds this picture and builds what is missing; Run
 * simulates the pieces, captures their atlas, fills a table of them and draws the screen in tiles.
 * Piece state is kept twice, as current and next, and swapped in the middle of Run. Run checks
 * nothing itself, so it may only follow a Prepare that returned a target for the same preset.
 */
#include "DebrisSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "PassTextures.h"
#include "Scopes.h"
#include "shaders/DebrisAtlas.h"
#include "shaders/DebrisCopy.h"
#include "shaders/DebrisPieceTable.h"
#include "shaders/DebrisRender.h"
#include "shaders/DebrisSimulation.h"
#include "shaders/DebrisTilePoints.h"
#include "shaders/DebrisTiles.h"
#include "shaders/FullScreen.h"

namespace debris {
namespace {

// A host may send anything; what reaches the pieces is always a number.
float FiniteOr(float value, float fallback) {
  return std::isfinite(value) ? value : fallback;
}

constexpr const char* kStageSamplers[PieceState::kStages] = {"s0Tex", "s1Tex", "s2Tex", "s3Tex"};

// `source` with `define` on the line after its #version.
std::string WithDefine(const char* source, const std::string& define) {
  std::string text = source;
  // GLSL wants #version ahead of any other directive, so the define goes after the first line
  // break. The source must therefore begin with its #version line; "DEBRIS_SHAPE 2" then becomes
  // the second line, "#define DEBRIS_SHAPE 2".
  text.insert(text.find('\n') + 1, "#define " + define + "\n");
  return text;
}

const MaterialPreset& Preset(const FrameInputs& inputs) {
  // A preset below 0 takes the first entry and one past the end takes the last, as in Prepare, so
  // both settle on the same shape.
  return kPresets[std::clamp(inputs.preset, 0, kPresetCount - 1)];
}

}  // namespace

fx::RenderTarget* DebrisSystem::Prepare(fx::Size render, int preset) {
  if (render.width <= 0 || render.height <= 0) return nullptr;
  const int shape = kPresets[std::clamp(preset, 0, kPresetCount - 1)].mShape;
  // Each shape's program is built when a preset first needs it. A failed build releases the
  // programs of all shapes, and buildFailed_ then keeps every later frame from compiling again
  // until Release.
  if (!rendering_[shape].IsReady() && (buildFailed_ || !BuildPrograms(shape))) return nullptr;
  if (!fx::TargetPool::Instance().Acquire(output_, render.width, render.height)) return nullptr;
  if (!state_.Ensure()) return nullptr;
  if (!pieceTable_.Exists() && !pieceTable_.Create(PieceState::kPieces, kTableRows, GL_RGBA32F))
    return nullptr;
  if (!tableBuffer_) {
    tableBuffer_.Create();
    ffglex::ScopedBufferBinding buffer(GL_PIXEL_PACK_BUFFER, tableBuffer_.Name());
    // Four floats for each table texel, the layout FillTable reads back. The GPU both writes and
    // reads the buffer, hence the stream copy hint.
    glBufferData(GL_PIXEL_PACK_BUFFER, PieceState::kPieces * kTableRows * 4 * sizeof(float),
                 nullptr, GL_STREAM_COPY);
  }
  prepared_ = render;
  return &output_->target;
}

// The rendering program of `shape`, and the shared ones when they are not built yet.
bool DebrisSystem::BuildPrograms(int shape) {
  auto build = [](ffglex::FFGLShader& shader, const char* fragmentSource) {
    return shader.IsReady() || shader.Compile(kFullScreenVS, fragmentSource);
  };
  // The chain stops at the first program that fails. Shared programs that are ready are skipped,
  // so a second shape compiles only its own rendering.
  const bool built =
      build(simulation_, kDebrisSimulationFS) && build(atlas_, kDebrisAtlasFS) &&
      build(table_, kDebrisPieceTableFS) &&
      (copy_.IsReady() ||
       copy_.Compile(kDebrisTilePointsVS, WithDefine(kDebrisTilesGS, "EMPTY_TILES"),
                     kDebrisCopyFS)) &&
      rendering_[shape].Compile(kDebrisTilePointsVS, kDebrisTilesGS,
                                WithDefine(kDebrisRenderFS, "DEBRIS_SHAPE " + std::to_string(shape)));
  if (built) {
    // The block's binding point belongs to the linked program, so it has to be set after a build;
    // both tile programs read the table from the same point.
    for (ffglex::FFGLShader* shader : {&copy_, &rendering_[shape]})
      glUniformBlockBinding(shader->GetGLID(),
                            glGetUniformBlockIndex(shader->GetGLID(), "PieceTable"), kTableBinding);
    if (!tiles_) tiles_.Create();
    return true;
  }
  ReleasePrograms();
  buildFailed_ = true;
  return false;
}

void DebrisSystem::ReleasePrograms() {
  simulation_.Release();
  atlas_.Release();
  table_.Release();
  for (ffglex::FFGLShader& rendering : rendering_) rendering.Release();
  copy_.Release();
  tiles_.Release();
}

void DebrisSystem::Release() {
  ReleasePrograms();
  buildFailed_ = false;
  fx::TargetPool::Instance().Return(output_);
  state_.Release();
  pieceTable_.Release();
  tableBuffer_.Release();
  prepared_ = fx::Size{};
}

void DebrisSystem::Forget() {
  // Programs, table and output target stay, but the state is gone: Prepare has to create it again
  // before the next Run.
  state_.Release();
  particleTime_ = 0.f;
  frameCount_ = 0;
}

float DebrisSystem::Aspect() const {
  // Before the first Prepare the height is 0; about 16:9 is assumed then, which also avoids
  // dividing by zero.
  return prepared_.height < 1 ? 1.7778f : float(prepared_.width) / float(prepared_.height);
}

void DebrisSystem::Run(const FrameInputs& inputs, const ffglex::FFGLScreenQuad& quad) {
  const float dt = FiniteOr(inputs.frameInterval, 1.f / 60.f);
  // Wrapping keeps the clock small enough for a float to still resolve a step of one frame.
  particleTime_ = std::fmod(particleTime_ + dt, kParticleTimeWrap);
  ++frameCount_;
  {
    // One row with a texel for each piece, the area every simulation stage draws.
    ffglex::ScopedViewport viewport(0, 0, PieceState::kPieces, 1);
    Simulate(inputs, dt, quad);
    CaptureAtlas(quad);
  }
  // Simulation and capture have written the next state and atlas from the current ones. From here
  // on the new ones are current, which is what the table and the tiles read.
  state_.Swap();
  FillTable(inputs, dt, quad);
  Draw(inputs);
}

void DebrisSystem::Simulate(const FrameInputs& inputs, float dt,
                            const ffglex::FFGLScreenQuad& quad) {
  const Controls& controls = inputs.controls;
  ffglex::ScopedShaderBinding program(simulation_.GetGLID());
  fx::PassTextures textures(simulation_);
  textures.Bind("fxTex", 0, output_->target.TextureName());
  // The stages take units 1 to 4, between the picture on 0 and the physics field on 5; a further
  // stage would mean renumbering the units after it.
  for (int stage = 0; stage < PieceState::kStages; ++stage)
    textures.Bind(kStageSamplers[stage], GLuint(1 + stage),
                  state_.Current(stage).TextureName());
  textures.Bind("physTex", 5, inputs.physicsField);
  textures.Bind("fieldTex", 6, inputs.maskField);
  const bool useMotion = inputs.motionField != 0;
  // Without a motion field the mask field fills the unit, so the sampler has a texture bound, and
  // useMotion at 0 tells the shader not to count on it.
  textures.Bind("motionTex", 7, useMotion ? inputs.motionField : inputs.maskField);
  simulation_.Set("useMotion", useMotion ? 1.f : 0.f);
  simulation_.Set("dt", dt);
  simulation_.Set("amount", FiniteOr(controls.amount, 0.f));
  simulation_.Set("inertia", FiniteOr(controls.inertia, 1.f));
  // The remainder keeps the seed small enough for a float's fraction to survive: frame 1 gives
  // 1.61803, the largest is about 6164, and the sequence repeats after 9973 frames.
  simulation_.Set("seed", float(frameCount_ % 9973u) * 0.61803f + 1.f);
  simulation_.Set("aspect", Aspect());
  SendSimulationUniforms(simulation_, Preset(inputs),
                         FiniteOr(controls.collide, 1.f), FiniteOr(controls.ground, 1.f));
  // Every stage reads the current textures bound above and writes only its own next one, so no
  // stage sees another's result from this frame.
  for (int stage = 0; stage < PieceState::kStages; ++stage) {
    ffglex::ScopedFBOBinding binding(state_.Next(stage).FramebufferName());
    simulation_.Set("stage", stage);
    quad.Draw();
  }
}

void DebrisSystem::CaptureAtlas(const ffglex::FFGLScreenQuad& quad) {
  fx::RenderTarget& atlas = state_.NextAtlas();
  ffglex::ScopedFBOBinding binding(atlas.FramebufferName());
  ffglex::ScopedViewport viewport(0, 0, atlas.Width(), atlas.Height());
  ffglex::ScopedShaderBinding program(atlas_.GetGLID());
  fx::PassTextures textures(atlas_);
  textures.Bind("fxTex", 0, output_->target.TextureName());
  textures.Bind("prevAtlas", 1, state_.CurrentAtlas().TextureName());
  // The pieces' new state, still in the next textures because the swap comes later, together with
  // the atlas of the frame before.
  textures.Bind("s0Tex", 2, state_.Next(0).TextureName());
  textures.Bind("s2Tex", 3, state_.Next(2).TextureName());
  atlas_.Set("aspect", Aspect());
  quad.Draw();
}

void DebrisSystem::FillTable(const FrameInputs& inputs, float dt,
                            const ffglex::FFGLScreenQuad& quad) {
  ffglex::ScopedFBOBinding binding(pieceTable_.FramebufferName());
  ffglex::ScopedViewport viewport(0, 0, PieceState::kPieces, kTableRows);
  ffglex::ScopedShaderBinding program(table_.GetGLID());
  fx::PassTextures textures(table_);
  textures.Bind("atlasTex", 0, state_.CurrentAtlas().TextureName());
  for (int stage = 0; stage < PieceState::kStages; ++stage)
    textures.Bind(kStageSamplers[stage], GLuint(1 + stage), state_.Current(stage).TextureName());
  const MaterialPreset& preset = Preset(inputs);
  table_.Set("lastDt", dt);
  table_.Set("aspect", Aspect());
  table_.Set("ptime", particleTime_);
  table_.Set("mShape", preset.mShape);
  SendLookUniforms(table_, preset);
  quad.Draw();
  // Into the buffer the tile passes read as a uniform block, row after row.
  ffglex::ScopedBufferBinding buffer(GL_PIXEL_PACK_BUFFER, tableBuffer_.Name());
  // With a pack buffer bound the last argument is an offset into it, so the pixels go to the start
  // of the buffer and not to client memory. It reads the framebuffer bound above, so both bindings
  // must still be in place.
  glReadPixels(0, 0, PieceState::kPieces, kTableRows, GL_RGBA, GL_FLOAT, nullptr);
}

// Every tile once: the rendering where pieces reach, the effect's picture elsewhere.
void DebrisSystem::Draw(const FrameInputs& inputs) {
  // Draw binds no framebuffer or viewport: the tiles go to whatever the caller has bound, which
  // must not be the output target, as its texture is read here. The core profile needs a vertex
  // array bound for any draw.
  ffglex::ScopedVAOBinding vertexArray(tiles_.Name());
  for (ffglex::FFGLShader* shader : {&copy_, &rendering_[Preset(inputs).mShape]}) {
    ffglex::ScopedShaderBinding program(shader->GetGLID());
    fx::PassTextures textures(*shader);
    textures.Bind("fxTex", 0, output_->target.TextureName());
    textures.Bind("atlasTex", 1, state_.CurrentAtlas().TextureName());
    glUniform2i(shader->FindUniform("tiles"), kTileColumns, kTileRows);
    shader->Set("aspect", Aspect());
    shader->Set("mAdditive", Preset(inputs).mAdditive);
    glBindBufferBase(GL_UNIFORM_BUFFER, kTableBinding, tableBuffer_.Name());
    // The copy takes a point per row of tiles, the rendering one per tile.
    glDrawArrays(GL_POINTS, 0, shader == &copy_ ? kTileRows : kTileColumns * kTileRows);
    // The binding point is left empty, not put back to an earlier buffer.
    glBindBufferBase(GL_UNIFORM_BUFFER, kTableBinding, 0);
  }
}

}  // namespace debris
