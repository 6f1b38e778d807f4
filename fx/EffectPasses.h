// The effect's own passes for the main pass: the pre pass, drawn once per frame into a
// small target the main pass reads as `preTex`; the layer pass, the effect's elements as
// geometry at the size of the frame, read as `layerTex` and `layerMaxTex`; and the state
// memory, a pair that survives from frame to frame and is read as `stateTex`. They run the
// effect's variant programs with the same inputs as the main pass, sent by the engine
// through `EffectInputs`.
#pragma once

#include <functional>
#include <string>

#include "Clocks.h"
#include "PassTextures.h"
#include "RenderTarget.h"
#include "ScreenQuad.h"
#include "Shader.h"
#include "SizeRules.h"

namespace fx {

// Sends the clock, the parameters, `resolution` and the frame's textures to a bound
// effect program, binding the textures through `textures`.
using EffectInputs = std::function<void(ffglex::FFGLShader&, PassTextures&)>;

class PrePass {
 public:
  // Pairs the quick-start vertex stage with the pre variant of the effect.
  bool Compile(const std::string& fragmentShader);
  // Releases the program and the target.
  void Release();

  // Sizes the target to `shape` and draws the pre program into it once.
  void Run(const PreTargetShape& shape, const EffectInputs& inputs,
           const ffglex::FFGLScreenQuad& quad);
  // `preTex` and `preTexel` for a later pass; nothing when the target is absent.
  void BindResult(ffglex::FFGLShader& shader, PassTextures& textures) const;

  const RenderTarget& Target() const { return target_; }
  ffglex::FFGLShader& Program() { return shader_; }

 private:
  bool Ensure(const PreTargetShape& shape);

  ffglex::FFGLShader shader_;
  RenderTarget target_;
  Size size_;
};

// The effect's elements drawn as geometry into two layers of the frame being drawn, which
// the main pass reads: `layerTex`, premultiplied colour, each triangle blended over those
// before it in drawing order; and `layerMaxTex`, whose r keeps the largest value drawn, at
// half the size, for values that change smoothly across the frame. The
// body's vertex stage makes every triangle from gl_InstanceID and gl_VertexID (the mesh has
// no vertex data) and puts those it leaves out outside the frame.
class LayerPass {
 public:
  // Instances drawn, and vertices of each into either layer (a multiple of 3).
  struct Shape {
    int instances = 0;
    int colourVertices = 0;
    int maxVertices = 0;
  };

  void SetShape(Shape shape) { shape_ = shape; }
  // The layer program from its vertex and fragment stages.
  bool Compile(const std::string& vertexShader, const std::string& fragmentShader);
  // Releases the programs, the layers and the mesh.
  void Release();

  // Sizes the layers to `frame` and draws `program` (this pass's own, or one specialised
  // from it) into them: the colour layer with `fxLayerMax` 0, then the maxima layer with 1.
  // With the inertia field of a frame whose picture lags, the program first gets the lag's
  // reach by blocks of the frame as `lagReach` (see Lag.glsl).
  void Run(Size frame, ffglex::FFGLShader& program, const EffectInputs& inputs,
           GLuint inertiaField, const ffglex::FFGLScreenQuad& quad);
  // `layerTex` and `layerMaxTex`; nothing when the layers are absent.
  void BindResult(PassTextures& textures) const;
  ffglex::FFGLShader& Program() { return shader_; }

 private:
  // Blocks across and up of the lag's reach.
  static constexpr int kReachColumns = 32;
  static constexpr int kReachRows = 18;

  // True when `reach_` holds this frame's reach of the lag.
  bool RunReach(GLuint inertiaField, const ffglex::FFGLScreenQuad& quad);
  void Draw(const RenderTarget& layer, GLenum equation, int vertices, float maxima,
            ffglex::FFGLShader& program) const;

  Shape shape_;
  ffglex::FFGLShader shader_;
  ffglex::FFGLShader reachProgram_;
  RenderTarget reach_;
  RenderTarget colour_;
  RenderTarget maxima_;
  Size size_;
  ffglex::VertexArray mesh_;
};

class StateMemory {
 public:
  // Pairs the quick-start vertex stage with the state variant of the effect.
  bool Compile(const std::string& fragmentShader);
  // Releases the program and the pair; the memory's clock restarts.
  void Release();

  // Sizes the pair, restarts the memory when due, then runs `iterations` passes, each
  // reading the previous one's result (the first reads the last frame's).
  void Run(Size size, int iterations, double now, const EffectInputs& inputs,
           const ffglex::FFGLScreenQuad& quad);
  // `stateTex`, `stateTexel` and `stateDt` for a later pass; nothing when absent.
  void BindResult(ffglex::FFGLShader& shader, PassTextures& textures) const;
  ffglex::FFGLShader& Program() { return shader_; }

 private:
  // True when the pair was recreated.
  bool Ensure(Size size);
  void SendState(ffglex::FFGLShader& shader, PassTextures& textures) const;

  ffglex::FFGLShader shader_;
  PingPongPair pair_;
  Size size_;
  StateClock clock_;
};

}  // namespace fx
