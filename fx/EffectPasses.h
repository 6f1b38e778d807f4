// The effect's own passes before the main pass: the pre pass, drawn once per frame into a
// small target the main pass reads as `preTex`; the tile pass, one value per square tile of
// the frame, read as `tileTex`; and the state memory, a pair that survives from frame to
// frame and is read as `stateTex`. They run the effect's variant programs with the same
// inputs as the main pass, sent by the engine through `EffectInputs`.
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

// What the effect works out once per tile for every pixel of it, typically which of its
// elements can reach the tile, so that the main pass leaves the others out.
class TilePass {
 public:
  // Pixels per tile side.
  static constexpr int kTileSide = 16;

  // Pairs the quick-start vertex stage with the tile variant of the effect.
  bool Compile(const std::string& fragmentShader);
  // Releases the program and the target.
  void Release();

  // Sizes the target to cover `frame` with tiles and draws the tile program into it.
  void Run(Size frame, const EffectInputs& inputs, const ffglex::FFGLScreenQuad& quad);
  // `tileTex`, `fxTileSide` and `fxTilesReady` for the main pass; when no tiles were drawn
  // this frame `fxTilesReady` is 0 and the main pass takes its fallback everywhere.
  void BindResult(ffglex::FFGLShader& shader, PassTextures& textures) const;
  ffglex::FFGLShader& Program() { return shader_; }

 private:
  ffglex::FFGLShader shader_;
  RenderTarget target_;
  Size size_;
  bool drawn_ = false;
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
