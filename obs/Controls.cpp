/*
 * Turns the effect's parameter list into OBS settings and back into numbers for the engine.
 * Table() reads the parameters once, and a ControlSet holds copies of all or some of its entries.
 * From those copies come the property widgets, the default settings and, on each settings change,
 * the (index, value) pairs. The parameter's name is the settings key in all three, so they have to
 * agree on it.
 */
#include "Controls.h"

#include <algorithm>
#include <cmath>

#include "PICT_PaneDrop.h"

namespace obsfront {
namespace {

// The effect's table, read once from an effect that makes no GL.
const std::vector<Control>& Table() {
  // The static initialiser runs once, on first use, even when several threads arrive together.
  // Afterwards the table is only read.
  static const std::vector<Control> table = [] {
    std::vector<Control> controls;
    const PICT_PaneDrop effect;
    for (uint32_t i = 0; i < effect.GetNumParams(); ++i) {
      const ffglqs::Param& param = *effect.GetParam(i);
      Control control;
      // The position in the effect's full table, kept when a set is narrowed, so a control in a
      // small set still addresses the right parameter.
      control.index = int(i);
      control.name = param.GetName();
      control.label = param.GetDisplayName().empty() ? param.GetName() : param.GetDisplayName();
      control.group = param.GetGroup();
      control.defaultValue = param.GetDefault();
      // An option's default is an index into its labels. A parameter that is neither an option nor
      // a range keeps Control's 0 to 1 limits and gets a slider.
      if (auto* option = dynamic_cast<const ffglqs::ParamOption*>(&param)) {
        control.labels = option->GetLabels();
        control.offered = control.labels;
      } else if (auto* range = dynamic_cast<const ffglqs::ParamRange*>(&param)) {
        control.min = range->GetRange().min;
        control.max = range->GetRange().max;
      }
      controls.push_back(std::move(control));
    }
    return controls;
  }();
  return table;
}

void AddProperty(obs_properties_t* properties, const Control& control) {
  if (control.labels.empty()) {
    obs_properties_add_float_slider(properties, control.name.c_str(), control.label.c_str(),
                                    control.min, control.max, control.step);
    return;
  }
  obs_property_t* list =
      obs_properties_add_list(properties, control.name.c_str(), control.label.c_str(),
                              OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
  // The label serves as both the shown text and the stored value, which is what Value() looks up
  // later.
  for (const std::string& label : control.offered)
    obs_property_list_add_string(list, label.c_str(), label.c_str());
}

}  // namespace

float Control::Value(obs_data_t* settings) const {
  if (labels.empty()) {
    const double value = obs_data_get_double(settings, name.c_str());
    // The finite test comes first because clamp would let NaN through. With limits 0 and 1, a
    // stored 1.7 gives 1 and NaN gives the default.
    return std::isfinite(value) ? std::clamp(float(value), min, max) : defaultValue;
  }
  const std::string label = obs_data_get_string(settings, name.c_str());
  // Membership is tested against the offered labels, but the index is taken from the full list,
  // since the effect counts all of them. With labels A, B, C and only C and A offered, C gives 2
  // and B gives the default.
  if (std::find(offered.begin(), offered.end(), label) == offered.end()) return defaultValue;
  return float(std::find(labels.begin(), labels.end(), label) - labels.begin());
}

ControlSet ControlSet::Everything() {
  ControlSet set;
  set.controls_ = Table();
  return set;
}

// Walks the table rather than the names, so the order of names has no effect and an unknown name
// is passed over.
ControlSet ControlSet::Only(const std::vector<std::string>& names,
                            const std::vector<std::string>& offeredModes) {
  ControlSet set;
  for (const Control& control : Table()) {
    if (std::find(names.begin(), names.end(), control.name) == names.end()) continue;
    Control narrowed = control;
    if (narrowed.name == "Mode" && !offeredModes.empty()) {
      narrowed.offered = offeredModes;
      // The first offered mode must be one of the option's labels: SetDefaults uses this index to
      // read the label list.
      narrowed.defaultValue = float(
          std::find(narrowed.labels.begin(), narrowed.labels.end(), offeredModes.front()) -
          narrowed.labels.begin());
    }
    set.controls_.push_back(std::move(narrowed));
  }
  return set;
}

void ControlSet::AddProperties(obs_properties_t* properties) const {
  // The loop header does not advance i; each branch does. A group is a run of neighbouring
  // controls with the same group name, so members of one group must stay adjacent in the table.
  for (size_t i = 0; i < controls_.size();) {
    const std::string& group = controls_[i].group;
    if (group.empty()) {
      AddProperty(properties, controls_[i++]);
      continue;
    }
    // A group's name may also be one of its controls' ("Motion"): the group's own key
    // gets a suffix.
    obs_properties_t* members = obs_properties_create();
    for (; i < controls_.size() && controls_[i].group == group; ++i)
      AddProperty(members, controls_[i]);
    // The new group takes over members, so it is not destroyed here.
    obs_properties_add_group(properties, (group + "_Group").c_str(), group.c_str(),
                             OBS_GROUP_NORMAL, members);
  }
}

// These are OBS defaults, which apply only where the user has stored no value. Options store the
// label found at their default index, matching what the list saves.
void ControlSet::SetDefaults(obs_data_t* settings) const {
  for (const Control& control : controls_) {
    if (control.labels.empty())
      obs_data_set_default_double(settings, control.name.c_str(), control.defaultValue);
    else
      obs_data_set_default_string(settings, control.name.c_str(),
                                  control.labels[size_t(control.defaultValue)].c_str());
  }
}

std::vector<std::pair<int, float>> ControlSet::Values(obs_data_t* settings) const {
  std::vector<std::pair<int, float>> values;
  for (const Control& control : controls_) values.emplace_back(control.index, control.Value(settings));
  return values;
}

}  // namespace obsfront
