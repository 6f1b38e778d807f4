/*
 * Keeps each parameter's value as one float and corrects what the host sends before storing it.
 * The two overriding setters clamp or floor the value and then pass it to Param::SetValue, so
 * display text and shaders read the same number.
 */
#include "Params.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ffglqs {

// displayName_ copies name_, not the moved-from argument; this relies on name_ being declared
// first.
Param::Param(std::string name, uint32_t type, float defaultValue)
    : name_(std::move(name)), type_(type), displayName_(name_), default_(defaultValue),
      value_(defaultValue) {}

std::string Param::GetDisplayText() const {
  char text[32];
  // Three significant digits: 0.12345 shows as 0.123, 1234 as 1.23e+03.
  std::snprintf(text, sizeof text, "%.3g", double(value_));
  return text;
}

std::unique_ptr<ParamRange> ParamRange::Create(std::string name, float defaultValue,
                                               Range range) {
  return std::unique_ptr<ParamRange>(new ParamRange(std::move(name), defaultValue, range));
}

ParamRange::ParamRange(std::string name, float defaultValue, Range range)
    : Param(std::move(name), FF_TYPE_STANDARD, defaultValue), range_(range) {}

void ParamRange::SetValue(float value) {
  // Must precede the clamp, which would let NaN through because its comparisons are all false.
  if (std::isnan(value)) return;
  Param::SetValue(std::clamp(value, range_.min, range_.max));
}

std::unique_ptr<ParamOption> ParamOption::Create(std::string name,
                                                 std::vector<std::string> labels,
                                                 uint32_t defaultIndex) {
  return std::unique_ptr<ParamOption>(
      new ParamOption(std::move(name), std::move(labels), defaultIndex));
}

ParamOption::ParamOption(std::string name, std::vector<std::string> labels,
                         uint32_t defaultIndex)
    : Param(std::move(name), FF_TYPE_OPTION, float(defaultIndex)), labels_(std::move(labels)) {}

void ParamOption::SetValue(float value) {
  // With three labels 2.9 selects 2, while 3 and -0.5 select 0.
  const bool names_a_label = value >= 0.f && value < float(labels_.size());
  Param::SetValue(names_a_label ? std::floor(value) : 0.f);
}

std::string ParamOption::GetDisplayText() const {
  return labels_.empty() ? std::string() : labels_[size_t(GetValue())];
}

}  // namespace ffglqs
