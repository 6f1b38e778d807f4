/*
 * Draws a 40 x 5 float target in which each texel evaluates the effect's own hash functions, then
 * files the results under the exact float arguments used. Read() must run before a lookup, and its
 * values hold only for the params and time it was given. It draws twice, because the life cycles
 * needed as arguments depend on hashes from the first draw.
 */
#include "GpuHashes.h"

#include <cmath>

#include "EffectParameters.h"
#include "ShaderAssembly.h"

namespace pane_motion {

GpuHashes::GpuHashes() {
  const std::string body =
      "uniform sampler2D cycles;  // per pane: its mirror life cycle, the shatter cycle\n"
      "void main()\n{\n"
      "\tfloat i = floor( i_uv.x * 40.0 );\n"
      "\tfloat row = floor( i_uv.y * 5.0 );\n"
      "\tvec2 cyc = texelFetch( cycles, ivec2( i, 0 ), 0 ).xy;\n"
      "\tif( row < 0.5 ) fragColor = vec4( hash32( vec2( i * 1.37, 3.1 ) ), 0.0 );\n"
      "\telse if( row < 1.5 ) fragColor = vec4( hash32( vec2( i * 2.71, 9.7 ) ), 0.0 );\n"
      "\telse if( row < 2.5 ) fragColor = vec4( hash32( vec2( i, cyc.x ) ), 0.0 );\n"
      "\telse if( row < 3.5 ) fragColor = vec4( hash21( vec2( cyc.y, 1.0 ) ), hash21( vec2( cyc.y, 2.0 ) ), 0.0, 0.0 );\n"
      "\telse fragColor = vec4( hash21( floor( vec2( i, 0.0 ) ) ), hash21( floor( vec2( i + 40.0, 0.0 ) ) ), 0.0, 0.0 );\n"
      "}\n";
  fx::ShaderSwitches plain;  // the body alone behind the library, no wrapper features
  plain.bodyHandlesInertia = true;
  program_ = gltest::EffectProgram(fx::AssembleEffectShaders(body, plain).main);
  // ASSERT_ macros cannot be used in a constructor, so a failed build is recorded here and
  // construction goes on.
  EXPECT_NE(program_->id, 0u) << program_->log;
  gltest::SetUniform(*program_, "maxUV", 1.0f, 1.0f);
}

void GpuHashes::Read(const Params& params, double time) {
  // A pane's life cycle comes from its first hash: read that, then the rest.
  Draw(std::vector<float>(40, 0.f), 0.f);
  const double life = 2.4 / std::max(double(params.gravity), double(0.2f)) + double(1.2f);
  std::vector<float> lifeCycles(40);
  // With gravity 1, life is 3.6; at time 0.5, rate 1 and a first hash of 0.8 this gives floor((1 +
  // 2.88) / 3.6) = 1.
  for (int i = 0; i < 40; ++i)
    lifeCycles[i] = float(
        std::floor((time * params.rate * 2.0 + Hash32(float(i) * 1.37f, 3.1f)[0] * life) / life));
  Draw(lifeCycles, float(std::floor(time * params.rate)));
}

void GpuHashes::Draw(const std::vector<float>& lifeCycles, float shatterCycle) {
  std::vector<float> texels;
  for (float cycle : lifeCycles) texels.insert(texels.end(), {cycle, shatterCycle, 0, 0});
  gltest::FloatTexture cycles(40, 1, texels);
  gltest::FloatTarget target(40, 5);
  gltest::DrawQuad(*program_, target, {cycles.id});
  const std::vector<float> v = target.Read();
  // Four floats per texel, row by row: at(3, 2, 1) is v[(2 * 40 + 3) * 4 + 1] = v[333].
  auto at = [&v](int i, int row, int c) { return double(v[size_t(row * 40 + i) * 4 + c]); };
  // The second draw replaces what the first one stored.
  known32_.clear();
  known21_.clear();
  for (int i = 0; i < 40; ++i) {
    const float fi = float(i);
    // Keys compare exactly, so callers must form the argument with the same float arithmetic.
    known32_[{fi * 1.37f, 3.1f}] = {at(i, 0, 0), at(i, 0, 1), at(i, 0, 2)};
    known32_[{fi * 2.71f, 9.7f}] = {at(i, 1, 0), at(i, 1, 1), at(i, 1, 2)};
    known32_[{fi, lifeCycles[i]}] = {at(i, 2, 0), at(i, 2, 1), at(i, 2, 2)};
    known21_[{fi, 0.f}] = at(i, 4, 0);
    known21_[{fi + 40.f, 0.f}] = at(i, 4, 1);
  }
  // Every column of row 3 holds the same pair, so column 0 is enough.
  known21_[{shatterCycle, 1.f}] = at(0, 3, 0);
  known21_[{shatterCycle, 2.f}] = at(0, 3, 1);
}

std::array<double, 3> GpuHashes::Hash32(float x, float y) {
  const auto found = known32_.find({x, y});
  if (found != known32_.end()) return found->second;
  // A miss fails the test but returns zeros, letting it run on.
  ADD_FAILURE() << "hash32 at (" << x << ", " << y << ") was not read";
  return {};
}

double GpuHashes::Hash21(float x, float y) {
  const auto found = known21_.find({x, y});
  if (found != known21_.end()) return found->second;
  ADD_FAILURE() << "hash21 at (" << x << ", " << y << ") was not read";
  return 0;
}

}  // namespace pane_motion
