// The analysis stages driven directly in the test binary's GL context: the stab stage and
// the field passes over a field set of a chosen size, with float readback of any target.
#pragma once

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "FieldSet.h"
#include "GLTestSupport.h"
#include "MaskPass.h"
#include "MotionPass.h"
#include "PhysicsPass.h"
#include "ScreenQuad.h"
#include "StabStage.h"

namespace analysis_test {

using Texel = std::array<float, 4>;

// Every texel of a target, rows bottom-up.
struct Readback {
  int width = 0, height = 0;
  std::vector<float> rgba;

  explicit Readback(const fx::RenderTarget& target);
  Texel At(int x, int y) const;
  // True when every channel of every texel is a finite number.
  bool AllFinite() const;
};

// GLSL's smoothstep, written out for references.
inline double Smoothstep(double a, double b, double x) {
  const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// A picture of width x height filled by `texel(x, y)`, as an RGBA32F texture.
template <typename Fill>
std::vector<float> Picture(int width, int height, Fill&& texel) {
  std::vector<float> texels;
  texels.reserve(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Texel t = texel(x, y);
      texels.insert(texels.end(), t.begin(), t.end());
    }
  return texels;
}

// Field passes and stab stage with their programs built, over fields of `size`.
class Rig {
 public:
  explicit Rig(fx::Size fieldSize);
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // The field passes of one frame over `input` (picture coordinates 0..maxUV), in the
  // engine's order; the physics pass runs on `interval`.
  void Fields(const fx::MaskPass::Inputs& mask, const fx::MotionPass::Inputs& motion, float interval,
              float inertia);
  // The same with the defaults: alpha mask, `amin` and decay for 1/60 s.
  void Fields(GLuint input, float interval = 1.f / 60.f, float inertia = 1.f);

  fx::FieldSet fields;
  fx::StabStage stab;
  fx::MaskPass mask;
  fx::MotionPass motion;
  fx::PhysicsPass physics;
  fx::InertiaPass inertia;
  ffglex::FFGLScreenQuad quad;
};

// Base fixture: a rig over fields of `fieldSize`, made once the GL context is current.
class RigTest : public gltest::GLTest {
 protected:
  explicit RigTest(fx::Size fieldSize) : fieldSize_(fieldSize) {}
  void SetUp() override {
    GLTest::SetUp();
    rig_ = std::make_unique<Rig>(fieldSize_);
  }
  void TearDown() override { rig_.reset(); }

  fx::Size fieldSize_;
  std::unique_ptr<Rig> rig_;
};

// Fills a target with one value, as a hand-set field.
void Fill(const fx::RenderTarget& target, const Texel& value);

}  // namespace analysis_test
