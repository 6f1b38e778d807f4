// The effect's parameters as OBS properties. Each control is one parameter of the
// effect's table under its own name: the key its value is saved under in the scene
// collection, so that a control added later shifts nothing. Ranges are float sliders in
// the effect's own units; options are lists saved by their label, so that a label added
// later shifts nothing either. Controls of a group sit in an OBS group of that name.
#pragma once

#include <obs-module.h>

#include <string>
#include <vector>

namespace obsfront {

struct Control {
  int index = 0;  // in the effect's parameter table
  std::string name, label, group;
  float min = 0.f, max = 1.f, step = 0.01f, defaultValue = 0.f;
  std::vector<std::string> labels;  // an option's labels (all of them); empty for a range
  std::vector<std::string> offered;  // the labels the list offers; all unless narrowed

  // The effect's value for what `settings` holds under the control's name: a range
  // clamped to its ends, an option's label as its index; the default when the settings
  // hold nothing usable.
  float Value(obs_data_t* settings) const;
};

class ControlSet {
 public:
  // Every parameter of the effect (the filter).
  static ControlSet Everything();
  // The named parameters in table order; an option narrowed to `offeredModes` when it is
  // "Mode", whose default becomes the first of them (the transition).
  static ControlSet Only(const std::vector<std::string>& names,
                         const std::vector<std::string>& offeredModes);

  const std::vector<Control>& Controls() const { return controls_; }
  void AddProperties(obs_properties_t* properties) const;
  void SetDefaults(obs_data_t* settings) const;
  // (parameter index, value) for every control.
  std::vector<std::pair<int, float>> Values(obs_data_t* settings) const;

 private:
  std::vector<Control> controls_;
};

}  // namespace obsfront
