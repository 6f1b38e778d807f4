// Parameter objects of the quick-start effect: a name (also the name of the float
// uniform that carries the value), a display name shown by the host, an optional group
// and the value. Ranges and options are the two kinds this layer offers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FFGL.h"

namespace ffglqs {

class Param {
 public:
  virtual ~Param() = default;

  const std::string& GetName() const { return name_; }
  uint32_t GetType() const { return type_; }
  const std::string& GetDisplayName() const { return displayName_; }
  void SetDisplayName(std::string displayName) { displayName_ = std::move(displayName); }
  const std::string& GetGroup() const { return group_; }
  void SetGroup(std::string group) { group_ = std::move(group); }

  float GetDefault() const { return default_; }
  float GetValue() const { return value_; }
  // The value the shaders receive.
  virtual void SetValue(float value) { value_ = value; }
  // The current value as the host shows it.
  virtual std::string GetDisplayText() const;

 protected:
  Param(std::string name, uint32_t type, float defaultValue);

 private:
  std::string name_;
  uint32_t type_;
  std::string displayName_;
  std::string group_;
  float default_;
  float value_;
};

// A float between a minimum and a maximum (min <= max).
class ParamRange : public Param {
 public:
  struct Range {
    float min, max;
  };
  static std::unique_ptr<ParamRange> Create(std::string name, float defaultValue, Range range);
  Range GetRange() const { return range_; }
  // A value outside the range is taken as the nearest end, so that no front hands the
  // shaders a value they were not written for; not a number keeps the current value.
  void SetValue(float value) override;

 private:
  ParamRange(std::string name, float defaultValue, Range range);
  Range range_;
};

// A list of labels; element i has the value i and the value is the selected index.
class ParamOption : public Param {
 public:
  static std::unique_ptr<ParamOption> Create(std::string name, std::vector<std::string> labels,
                                             uint32_t defaultIndex = 0);
  const std::vector<std::string>& GetLabels() const { return labels_; }
  // An index that names no label (at or past the end, negative, not a number) selects 0.
  void SetValue(float value) override;
  std::string GetDisplayText() const override;

 private:
  ParamOption(std::string name, std::vector<std::string> labels, uint32_t defaultIndex);
  std::vector<std::string> labels_;
};

}  // namespace ffglqs
