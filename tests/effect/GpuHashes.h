// The hash values the effect works with, read from the GPU, as a HashSource for the
// motion model and the cracks. The hashes multiply to about 10^4 before fract(), where a
// float keeps only the second or third decimal, and how the compiler folds a literal
// argument changes the last bits: a value worked out on the CPU differs by up to 0.015,
// which a few seconds of spin or fall turn into tenths of a radian or of the picture. The
// probe therefore writes each hash with its argument in the very form the shader gives it
// (a literal second coordinate for a pane's own hashes and the crack rings, run-time cycle
// numbers), which the compiler treats the same way as in the effect.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "GLTestSupport.h"
#include "PaneMotion.h"

namespace pane_motion {

class GpuHashes : public HashSource {
 public:
  // Needs a current GL context, here and in Read().
  GpuHashes();

  // Reads every hash the 40 panes use with `params` at `time`, and those of the crack
  // rings 0 to 79 (hash21 at (k, 0)).
  void Read(const Params& params, double time);

  std::array<double, 3> Hash32(float x, float y) override;
  double Hash21(float x, float y) override;

 private:
  void Draw(const std::vector<float>& lifeCycles, float shatterCycle);

  std::unique_ptr<gltest::Program> program_;
  std::map<std::pair<float, float>, std::array<double, 3>> known32_;
  std::map<std::pair<float, float>, double> known21_;
};

}  // namespace pane_motion
