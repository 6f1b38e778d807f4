/*
 * Draws one PaneDrop frame in three passes that hand textures on: the pre pass fills the pane
 * table, the layer pass reads it and draws colour and maxima, and the main pass reads the table
 * and both layers to give pixels. Each pass sends its program the same frame uniforms and gets its
 * textures as a list indexed by texture unit, so the sampler numbers and list positions must
 * agree. When inertia applies, the layer pass first draws a small reach texture from the inertia
 * field. Frame() runs the passes in the order they depend on one another.
 */
#include "PaneDropShaders.h"

#include <array>

#include "EffectParameters.h"
#include "HostTextures.h"
#include "PICT_PaneDrop.h"
#include "shaders/FullScreen.h"
#include "shaders/LagReach.h"

namespace {

// Blocks across and up of the lag's reach, as the engine has them. Any number gives the
// layer program a reach that holds: only the meshes' margins, not the picture, follow it.
constexpr int kReachColumns = 32, kReachRows = 18;

// Whether the picture rides the body, so that the layer pass first works out the lag's reach.
bool Lagging(const Settings& settings, const FrameInputs& inputs) {
  // A settings map without an Inertia entry counts as inertia off, so a partial map is accepted
  // here.
  const auto inertia = settings.find("Inertia");
  return inputs.inertia != 0 && inertia != settings.end() && inertia->second > 0;
}

// The position in the list is the texture unit, 0 to 15, matching the sampler numbers in
// SendPaneDropFrame(). Units left at 0 here are filled by the pass that needs them: 14 in
// Layers(), 7 and 13 in Main().
std::vector<GLuint> Units(const FrameInputs& inputs, GLuint table) {
  std::vector<GLuint> textures(16, 0);
  textures[0] = inputs.input;
  textures[1] = inputs.mask;
  textures[3] = inputs.motion;
  textures[4] = table;
  textures[5] = inputs.physics;
  textures[6] = inputs.reveal;
  textures[15] = inputs.inertia;
  return textures;
}

}  // namespace

fx::EffectShaders PaneDropShaders() { return fx::AssembleEffectShaders(PaneDropBody(), PaneDropSwitches()); }

void SendPaneDropFrame(const gltest::Program& program, const Settings& settings, float time,
                       std::array<int, 2> frame, std::array<int, 2> field) {
  for (const auto& [name, value] : settings) gltest::SetUniform(program, name.c_str(), value);
  gltest::SetUniform(program, "time", time);
  gltest::SetUniform(program, "resolution", float(frame[0]), float(frame[1]));
  gltest::SetUniform(program, "maxUV", 1.f, 1.f);
  // Both field sizes must be nonzero; the default 16 x 8 gives 0.0625 and 0.125.
  gltest::SetUniform(program, "fieldTexel", 1.f / field[0], 1.f / field[1]);
  // Must match the size Table() draws: one column per layer instance, 5 rows.
  gltest::SetUniform(program, "preTexel", 1.f / 40, 1.f / 5);
  gltest::SetUniform(program, "fxLayerOrigin", 0.f, 0.f);
  for (const auto& [name, unit] :
       {std::pair{"inputTexture", 0}, {"maskField", 1}, {"motionField", 3}, {"preTex", 4},
        {"physField", 5}, {"revealField", 6}, {"layerTex", 7}, {"layerMaxTex", 13},
        {"inertiaField", 15}})
    gltest::SetSampler(program, name, unit);
}

void SendLayerFrame(const gltest::Program& program, const Settings& settings, float time,
                    std::array<int, 2> frame, const FrameInputs& inputs) {
  SendPaneDropFrame(program, settings, time, frame, inputs.field);
  gltest::SetSampler(program, "lagReach", 14);
}

// Adding 1 before halving keeps the last odd row or column: 97 x 55 gives maxima of 49 x 28, where
// plain division would give 48 x 27.
PaneLayers::PaneLayers(std::array<int, 2> frame)
    : colour(frame[0], frame[1], GL_RGBA16F),
      maxima((frame[0] + 1) / 2, (frame[1] + 1) / 2, GL_R16F, GL_LINEAR) {}

PaneDropPasses::PaneDropPasses(const std::string& defines) {
  const fx::EffectShaders shaders = PaneDropShaders();
  pre_ = gltest::EffectProgram(shaders.pre);
  layer_ = gltest::EffectProgram(defines + shaders.layerVertex, defines + shaders.layerFragment);
  main_ = gltest::EffectProgram(defines + shaders.main);
  reach_ = std::make_unique<gltest::Program>(kFullScreenVS, kLagReachFS);
}

// The drawing methods use the programs without checking them, so ask this first.
std::string PaneDropPasses::Failure() const {
  for (const auto* program : {pre_.get(), layer_.get(), main_.get(), reach_.get()})
    if (program->id == 0) return program->log;
  return "";
}

std::unique_ptr<gltest::FloatTarget> PaneDropPasses::Table(const Settings& settings, float time,
                                                           std::array<int, 2> frame,
                                                           const FrameInputs& inputs) const {
  auto table = std::make_unique<gltest::FloatTarget>(PaneDropLayerShape().instances, 5);
  SendPaneDropFrame(*pre_, settings, time, frame, inputs.field);
  // Unit 4 stays at 0 because the table is the target of this very draw.
  gltest::DrawQuad(*pre_, *table, Units(inputs, 0));
  return table;
}

std::unique_ptr<PaneLayers> PaneDropPasses::Layers(GLuint table, const Settings& settings, float time,
                                                   std::array<int, 2> frame,
                                                   const FrameInputs& inputs) const {
  auto layers = std::make_unique<PaneLayers>(frame);
  const fx::LayerPass::Shape shape = PaneDropLayerShape();
  // Held until both draws are done, since the list below keeps only the texture's GL name, not the
  // target.
  const auto reach = LagReach(settings, inputs);
  std::vector<GLuint> textures = Units(inputs, table);
  textures[14] = reach ? reach->texture.id : 0;
  SendLayerFrame(*layer_, settings, time, frame, inputs);
  // Both turns use one program, whose uniforms persist, so the flag and the size are sent anew
  // each time: a 96 x 54 frame sends 96 x 54, then 48 x 27.
  for (const bool maxima : {false, true}) {
    const gltest::FloatTarget& layer = maxima ? layers->maxima : layers->colour;
    gltest::SetUniform(*layer_, "fxLayerMax", maxima ? 1.f : 0.f);
    gltest::SetUniform(*layer_, "fxLayerSize", float(layer.texture.width), float(layer.texture.height));
    // GL_MAX ignores the blend factors, so the same pair serves both layers.
    gltest::DrawInstances(*layer_, layer, textures, maxima ? shape.maxVertices : shape.colourVertices, shape.instances,
                          {true, maxima ? GLenum(GL_MAX) : GLenum(GL_FUNC_ADD), GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
  }
  return layers;
}

std::unique_ptr<gltest::FloatTarget> PaneDropPasses::LagReach(const Settings& settings,
                                                              const FrameInputs& inputs) const {
  if (!Lagging(settings, inputs)) return nullptr;
  auto reach = std::make_unique<gltest::FloatTarget>(kReachColumns, kReachRows, GL_R16F);
  gltest::SetSampler(*reach_, "inertiaField", 0);
  // Sets the integer pair on the named program without making it current.
  glProgramUniform2i(reach_->id, glGetUniformLocation(reach_->id, "blocks"), kReachColumns, kReachRows);
  // The inertia field sits on unit 0 for this program, not on 15 as in the others.
  gltest::DrawQuad(*reach_, *reach, {inputs.inertia});
  return reach;
}

std::vector<float> PaneDropPasses::Main(GLuint table, const PaneLayers& layers, const Settings& settings,
                                        float time, std::array<int, 2> frame,
                                        const FrameInputs& inputs) const {
  SendPaneDropFrame(*main_, settings, time, frame, inputs.field);
  std::vector<GLuint> textures = Units(inputs, table);
  textures[7] = layers.colour.texture.id;
  textures[13] = layers.maxima.texture.id;
  gltest::FloatTarget target(frame[0], frame[1]);
  gltest::DrawQuad(*main_, target, textures);
  return target.Read();
}

std::vector<float> PaneDropPasses::Frame(const Settings& settings, float time, std::array<int, 2> frame,
                                         const FrameInputs& inputs) const {
  // Table and layers stay owned here until Main() has read its pixels back.
  const auto table = Table(settings, time, frame, inputs);
  const auto layers = Layers(table->texture.id, settings, time, frame, inputs);
  return Main(table->texture.id, *layers, settings, time, frame, inputs);
}
