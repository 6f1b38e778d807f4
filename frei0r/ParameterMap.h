// The effect's parameters as a frei0r client sees them: every one a double 0..1 under the
// effect's own name, the only kind ffmpeg, MLT and GStreamer all set the same way.
//   range  [min, max]:  value = min + v * (max - min)   (Count 0..1 gives 4..40)
//   option of n labels: label round(v * (n - 1))       (Mode 1/3 gives "Shatter")
// The list, ranges and labels are the effect's parameter table (docs/parameters.md);
// `melt -query filter=frei0r.tesk_panedrop` prints the explanations built here.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CFFGLPlugin;

namespace frei0r {

struct ClientParameter {
  std::string name;
  std::string explanation;  // the mapping in words, e.g. "Count: 0..1 maps to 4 .. 40"
  float min = 0.f, max = 1.f;        // a range's ends
  std::vector<std::string> labels;   // an option's labels; empty for a range
  double defaultValue = 0.0;         // 0..1

  // The value the effect's parameter takes for a client value in 0..1.
  float EffectValue(double clientValue) const;
  // The client value that gives the effect's value `effectValue`.
  double ClientValue(float effectValue) const;
};

// A value a client sent, made usable: clamped to 0..1; nothing for a value that is not a
// number (the parameter keeps what it had).
std::optional<double> UsableClientValue(double value);

class ParameterMap {
 public:
  // The map of the effect's table, built once on first use (no GL needed).
  static const ParameterMap& Effect();

  explicit ParameterMap(const CFFGLPlugin& effect);

  int Count() const { return int(parameters_.size()); }
  // Null for an index outside 0 .. Count() - 1.
  const ClientParameter* At(int index) const;

 private:
  std::vector<ClientParameter> parameters_;
};

}  // namespace frei0r
