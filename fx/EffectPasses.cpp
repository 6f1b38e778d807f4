/*
 * Draws the effect's variant programs into offscreen targets and binds the results for later
 * passes. Run first sizes the targets, then binds program and framebuffer through scoped objects
 * and lets the `inputs` callback send the uniforms and textures. An empty `size_` marks targets
 * that could not be made: nothing is drawn, BindResult binds nothing, and the next frame tries
 * again. The state memory differs in carrying its content over from frame to frame.
 */
#include "EffectPasses.h"

#include "Scopes.h"
#include "ShaderComposer.h"
#include "shaders/FullScreen.h"
#include "shaders/LagReach.h"

namespace fx {

namespace {

// These units must differ from one another and from those FXBase binds (0, 1, 3, 5, 6 and 15),
// because one program can sample several of these results in the same draw.
constexpr GLuint kPreUnit = 4;
constexpr GLuint kLayerUnit = 7;
constexpr GLuint kLayerMaxUnit = 13;
constexpr GLuint kReachUnit = 14;
constexpr GLuint kStateUnit = 8;
constexpr GLenum kStateFormat = GL_RGBA16F;

}  // namespace

bool PrePass::Compile(const std::string& fragmentShader) {
  return shader_.Compile(ffglqs::QuickStartVertexShader(), fragmentShader);
}

void PrePass::Release() {
  shader_.Release();
  target_.Release();
  size_ = Size{};
}

bool PrePass::Ensure(const PreTargetShape& shape) {
  const GLenum format = shape.fullFloat ? GL_RGBA32F : GL_RGBA16F;
  // The format counts as well as the size: a switch between half and full float at the same size
  // still needs a new target.
  if (shape.size == size_ && target_.Exists() && target_.Format() == format) return true;
  const bool created = target_.Recreate(shape.size.width, shape.size.height, format);
  size_ = created ? shape.size : Size{};
  return created;
}

void PrePass::Run(const PreTargetShape& shape, const EffectInputs& inputs,
                  const ffglex::FFGLScreenQuad& quad) {
  if (!Ensure(shape)) return;
  ffglex::ScopedFBOBinding framebuffer(target_.FramebufferName());
  ffglex::ScopedViewport viewport(0, 0, size_.width, size_.height);
  ffglex::ScopedShaderBinding program(shader_.GetGLID());
  PassTextures textures(shader_);
  // The callback sets uniforms on the bound program, so it has to come after the program binding.
  inputs(shader_, textures);
  shader_.Set("preTexel", 1.f / float(size_.width), 1.f / float(size_.height));
  quad.Draw();
}

void PrePass::BindResult(ffglex::FFGLShader& shader, PassTextures& textures) const {
  if (size_.IsEmpty()) return;
  textures.Bind("preTex", kPreUnit, target_.TextureName());
  shader.Set("preTexel", 1.f / float(size_.width), 1.f / float(size_.height));
}

bool LayerPass::Compile(const std::string& vertexShader, const std::string& fragmentShader) {
  return shader_.Compile(vertexShader, fragmentShader) &&
         reachProgram_.Compile(kFullScreenVS, kLagReachFS);
}

void LayerPass::Release() {
  shader_.Release();
  reachProgram_.Release();
  reach_.Release();
  colour_.Release();
  maxima_.Release();
  mesh_.Release();
  size_ = Size{};
}

void LayerPass::Run(Size frame, ffglex::FFGLShader& program, const EffectInputs& inputs,
                    GLuint inertiaField, const ffglex::FFGLScreenQuad& quad) {
  // The maxima layer is half the frame's size rounded up, so a frame 1921 wide gets 961 columns
  // and the odd last column stays covered.
  if (!(frame == size_ && colour_.Exists() && maxima_.Exists())) {
    const bool created =
        colour_.Recreate(frame.width, frame.height, GL_RGBA16F) &&
        maxima_.Recreate((frame.width + 1) / 2, (frame.height + 1) / 2, GL_R16F);
    size_ = created ? frame : Size{};
  }
  if (size_.IsEmpty() || !program.IsReady()) {
    // Emptying the size keeps BindResult from offering the layers of an earlier frame when there
    // is no program to redraw them.
    size_ = Size{};
    return;
  }
  if (!mesh_) mesh_.Create();
  const bool reach = inertiaField != 0 && RunReach(inertiaField, quad);
  colour_.Clear();
  maxima_.Clear();
  ffglex::ScopedShaderBinding binding(program.GetGLID());
  PassTextures textures(program);
  // Bound before the callback, because the callback FXBase passes ends by giving the blank texture
  // to the samplers still without one.
  if (reach) textures.Bind("lagReach", kReachUnit, reach_.TextureName());
  inputs(program, textures);
  // A core profile context refuses to draw without a vertex array bound, even though the vertex
  // stage reads no attributes.
  ffglex::ScopedVAOBinding mesh(mesh_.Name());
  // Both draws share the inputs sent above; only `fxLayerMax`, `fxLayerSize`, the blending and the
  // vertex count change between them.
  Draw(colour_, GL_FUNC_ADD, shape_.colourVertices, 0.f, program);
  Draw(maxima_, GL_MAX, shape_.maxVertices, 1.f, program);
}

bool LayerPass::RunReach(GLuint inertiaField, const ffglex::FFGLScreenQuad& quad) {
  // The reach has a fixed size in blocks, so it is made once and outlives changes of the frame
  // size.
  if (!reach_.Exists() && !reach_.Create(kReachColumns, kReachRows, GL_R16F)) return false;
  ffglex::ScopedFBOBinding framebuffer(reach_.FramebufferName());
  ffglex::ScopedViewport viewport(0, 0, kReachColumns, kReachRows);
  ffglex::ScopedShaderBinding binding(reachProgram_.GetGLID());
  PassTextures textures(reachProgram_);
  textures.Bind("inertiaField", 0, inertiaField);
  glUniform2i(reachProgram_.FindUniform("blocks"), kReachColumns, kReachRows);
  quad.Draw();
  return true;
}

void LayerPass::Draw(const RenderTarget& layer, GLenum equation, int vertices, float maxima,
                     ffglex::FFGLShader& program) const {
  ffglex::ScopedFBOBinding framebuffer(layer.FramebufferName());
  ffglex::ScopedViewport viewport(0, 0, layer.Width(), layer.Height());
  // With GL_FUNC_ADD these factors are the "over" rule for premultiplied colour. GL ignores the
  // factors under GL_MAX, so the same call serves both layers.
  ffglex::ScopedBlending blending(equation, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  program.Set("fxLayerMax", maxima);
  program.Set("fxLayerSize", float(layer.Width()), float(layer.Height()));
  glDrawArraysInstanced(GL_TRIANGLES, 0, vertices, shape_.instances);
}

void LayerPass::BindResult(PassTextures& textures) const {
  if (size_.IsEmpty()) return;
  textures.Bind("layerTex", kLayerUnit, colour_.TextureName());
  textures.Bind("layerMaxTex", kLayerMaxUnit, maxima_.TextureName());
}

bool StateMemory::Compile(const std::string& fragmentShader) {
  return shader_.Compile(ffglqs::QuickStartVertexShader(), fragmentShader);
}

void StateMemory::Release() {
  shader_.Release();
  pair_.Release();
  size_ = Size{};
  clock_.Restart();
}

bool StateMemory::Ensure(Size size) {
  if (size == size_ && pair_.Member(0).Exists()) return false;
  size_ = pair_.Recreate(size.width, size.height, kStateFormat) ? size : Size{};
  // True even when creation failed; Run then finds `size_` empty and stops before drawing.
  return true;
}

void StateMemory::Run(Size size, int iterations, double now, const EffectInputs& inputs,
                      const ffglex::FFGLScreenQuad& quad) {
  const bool fresh = Ensure(size);
  const bool restart = clock_.Update(now, fresh);
  if (size_.IsEmpty()) return;
  // Both members are cleared, so whichever one is on the read side, the first pass starts from
  // zero.
  if (restart) {
    pair_.Member(0).Clear();
    pair_.Member(1).Clear();
  }

  ffglex::ScopedViewport viewport(0, 0, size_.width, size_.height);
  ffglex::ScopedShaderBinding program(shader_.GetGLID());
  PassTextures textures(shader_);
  inputs(shader_, textures);
  for (int i = 0; i < iterations; ++i) {
    {
      ffglex::ScopedFBOBinding framebuffer(pair_.Write().FramebufferName());
      shader_.Set("stateIter", i);
      // Sent again for each pass, because the flip has changed which texture is the readable one.
      // After the last flip, Read() holds the final result whether the number of passes is odd or
      // even.
      SendState(shader_, textures);
      quad.Draw();
    }
    pair_.Flip();
  }
}

void StateMemory::BindResult(ffglex::FFGLShader& shader, PassTextures& textures) const {
  // Also keeps SendState from dividing by a zero size.
  if (size_.IsEmpty()) return;
  SendState(shader, textures);
}

void StateMemory::SendState(ffglex::FFGLShader& shader, PassTextures& textures) const {
  textures.Bind("stateTex", kStateUnit, pair_.Read().TextureName());
  shader.Set("stateTexel", 1.f / float(size_.width), 1.f / float(size_.height));
  // Each iteration gets the whole frame interval; it is not divided by the number of iterations.
  shader.Set("stateDt", clock_.Seconds());
}

}  // namespace fx
