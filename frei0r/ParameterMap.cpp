/*
 * Translates between the 0..1 values of a client and the effect's own values. The map is filled by
 * FromEffect, which copies each parameter's name, labels or range and writes its explanation.
 * Whether labels is empty decides in both directions if a value is treated as a range or an
 * option.
 */
#include "ParameterMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "PaneDropFilter.h"
#include "Plugin.h"

namespace frei0r {
namespace {

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

ClientParameter FromEffect(const ffglqs::Param& param) {
  ClientParameter client;
  client.name = param.GetName();
  if (auto* option = dynamic_cast<const ffglqs::ParamOption*>(&param)) {
    client.labels = option->GetLabels();
    client.explanation = client.name + ":";
    const size_t last = client.labels.size() - 1;
    // With four labels the values printed are 0, 0.3333, 0.6667 and 1. A single label prints 0
    // instead of dividing by zero.
    for (size_t i = 0; i < client.labels.size(); ++i)
      client.explanation += (i ? ", " : " ") + Number(last ? double(i) / last : 0.0) + " " +
                            client.labels[i];
  } else if (auto* range = dynamic_cast<const ffglqs::ParamRange*>(&param)) {
    client.min = range->GetRange().min;
    client.max = range->GetRange().max;
    client.explanation = client.name + ": 0..1 maps to " + Number(client.min) + " .. " +
                         Number(client.max);
  }
  // This comes last because ClientValue reads the labels and range filled in above.
  client.defaultValue = client.ClientValue(param.GetDefault());
  return client;
}

}  // namespace

float ClientParameter::EffectValue(double clientValue) const {
  if (labels.empty()) return float(min + clientValue * (double(max) - min));
  const long last = long(labels.size()) - 1;
  // lround takes halves away from zero: with four labels 0.5 gives 1.5 and so label 2. The clamp
  // keeps the index within the list.
  return float(std::clamp(std::lround(clientValue * last), 0L, last));
}

double ClientParameter::ClientValue(float effectValue) const {
  // A range with no width gives 0 rather than a division by zero.
  if (labels.empty()) return max > min ? (double(effectValue) - min) / (double(max) - min) : 0.0;
  return labels.size() > 1 ? double(effectValue) / double(labels.size() - 1) : 0.0;
}

std::optional<double> UsableClientValue(double value) {
  // NaN is tested first because clamp would let it through; infinities end up at 0 or 1.
  if (std::isnan(value)) return std::nullopt;
  return std::clamp(value, 0.0, 1.0);
}

const ParameterMap& ParameterMap::Effect() {
  // The effect made here is gone once the map is built, so the map keeps copies.
  static const ParameterMap map(*MakeEffect());
  return map;
}

ParameterMap::ParameterMap(const CFFGLPlugin& effect) {
  for (uint32_t i = 0; i < effect.GetNumParams(); ++i)
    parameters_.push_back(FromEffect(*effect.GetParam(i)));
}

const ClientParameter* ParameterMap::At(int index) const {
  return index >= 0 && index < Count() ? &parameters_[size_t(index)] : nullptr;
}

}  // namespace frei0r
