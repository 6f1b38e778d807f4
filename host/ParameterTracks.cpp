/*
 * Turns command-line settings into keyed tracks and sends each track's value for a given time to a
 * plugin instance. FromSet and FromKeys parse the text and resolve values through the plugin, so
 * bad input fails while the tracks are being built. At then looks up or blends the keys for a
 * moment, and Send compares the result with what was last sent. Every track holds at least one
 * key, which Index and At depend on.
 */
#include "ParameterTracks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace host {
namespace {

// Parameters whose values lie on a scale, so that a ramp or the stretch between two
// keys has a meaning; the others (options, switches, events, buffers) only switch.
bool HasRange(const ParameterInfo& parameter) {
  switch (parameter.type) {
    case FF_TYPE_BOOLEAN:
    case FF_TYPE_EVENT:
    case FF_TYPE_OPTION:
    case FF_TYPE_BUFFER: return false;
    default: return !parameter.IsText();
  }
}

std::pair<std::string, std::string> SplitAssignment(const std::string& assignment, const char* form) {
  // Only the first '=' splits, so a value may contain more: "a=b=c" gives "a" and "b=c". An empty
  // name is refused here, an empty value is not.
  const size_t equals = assignment.find('=');
  if (equals == std::string::npos || equals == 0)
    throw std::runtime_error(std::string("a setting must look like ") + form + ", got \"" + assignment + "\"");
  return {assignment.substr(0, equals), assignment.substr(equals + 1)};
}

std::optional<double> ParseSeconds(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text must be a number; the finite check turns away "inf", "nan" and overflows such
  // as "1e999".
  if (text.empty() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool SameSetting(const ParameterSetting& a, const ParameterSetting& b) {
  return a.index == b.index && a.value == b.value && a.text == b.text;
}

}  // namespace

ParameterTrack ParameterTrack::FromSet(const Plugin& plugin, const std::string& assignment,
                                       std::optional<int> frames, double fps) {
  const auto [name, value] = SplitAssignment(assignment, "NAME=VALUE or NAME=A..B");
  const ParameterInfo& parameter = plugin.Find(name);
  const size_t dots = value.find("..");
  // Texts are sent as they stand, dots and all.
  if (parameter.IsText() || dots == std::string::npos) return ParameterTrack({{0, plugin.Resolve(name, value)}}, false);

  if (!HasRange(parameter))
    throw std::runtime_error("parameter " + parameter.name + " has no range for a ramp (switch it with --key)");
  // "0.2..0.8" splits into "0.2" and "0.8", and "1...5" into "1" and ".5"; "0..1..2" is refused
  // because a second pair of dots remains.
  const std::string from = value.substr(0, dots), to = value.substr(dots + 2);
  if (from.empty() || to.empty() || to.find("..") != std::string::npos)
    throw std::runtime_error("a ramp must look like NAME=A..B, got \"" + assignment + "\"");
  if (!frames)
    throw std::runtime_error("a ramp runs from the first frame to the last: give --frames, as the input's length "
                             "is not known in advance");
  // At 25 fps, 101 frames end at 4 seconds. With a single frame both keys fall at 0, and At(0)
  // yields the end value B.
  const double last = (*frames - 1) / fps;
  return ParameterTrack({{0, plugin.Resolve(name, from)}, {last, plugin.Resolve(name, to)}}, true);
}

ParameterTrack ParameterTrack::FromKeys(const Plugin& plugin, const std::string& assignment) {
  const auto [name, list] = SplitAssignment(assignment, "NAME=T:V[,T:V...]");
  const ParameterInfo& parameter = plugin.Find(name);
  if (parameter.IsText())
    throw std::runtime_error("parameter " + parameter.name + " takes text: keys are for numbers and options");
  std::vector<Key> keys;
  std::string lastTime;
  size_t start = 0;
  while (true) {
    // A trailing comma leaves an empty last key, which the colon check below refuses.
    const size_t comma = list.find(',', start);
    const std::string key = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const size_t colon = key.find(':');
    // This catches a missing value; a missing time, as in ":1", gets through and fails in
    // ParseSeconds.
    if (colon == std::string::npos || colon + 1 == key.size())
      throw std::runtime_error("a key must look like T:V (seconds:value), got \"" + key + "\" in \"" + assignment +
                               "\"");
    const std::string time = key.substr(0, colon);
    const std::optional<double> seconds = ParseSeconds(time);
    if (!seconds)
      throw std::runtime_error("a key's time must be a number of seconds, got \"" + time + "\" in \"" + assignment +
                               "\"");
    // Equal times are allowed, since two keys at one time make a jump. At's binary search relies
    // on this order.
    if (!keys.empty() && *seconds < keys.back().seconds)
      throw std::runtime_error("keys of " + parameter.name + " must be in time order: " + time + " comes after " +
                               lastTime);
    lastTime = time;
    keys.push_back({*seconds, plugin.Resolve(name, key.substr(colon + 1))});
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return ParameterTrack(std::move(keys), HasRange(parameter));
}

ParameterSetting ParameterTrack::At(double seconds) const {
  // The first key after `seconds`; keys at the same time make a jump, the later one counting.
  const auto next = std::upper_bound(keys_.begin(), keys_.end(), seconds,
                                     [](double t, const Key& key) { return t < key.seconds; });
  if (next == keys_.begin()) return next->setting;
  const Key& before = *std::prev(next);
  if (next == keys_.end() || !linear_) return before.setting;
  // Keys 1:0.2 and 3:0.8 at 1.5 seconds give s = 0.25 and a value of 0.35. The divisor is above
  // zero, because `before` is at or before `seconds` and `next` is strictly after it.
  const double s = (seconds - before.seconds) / (next->seconds - before.seconds);
  // The index and text come from the earlier key; only the value is blended.
  ParameterSetting setting = before.setting;
  setting.value = float((1 - s) * before.setting.value + s * next->setting.value);
  return setting;
}

ParameterTracks::ParameterTracks(const Plugin& plugin, const std::vector<std::string>& sets,
                                 const std::vector<std::string>& keys, std::optional<int> frames, double fps) {
  for (const std::string& set : sets) tracks_.push_back(ParameterTrack::FromSet(plugin, set, frames, fps));
  for (const std::string& key : keys) tracks_.push_back(ParameterTrack::FromKeys(plugin, key));
  // Tracks from both lists are compared pairwise, so a parameter named once in each is caught as
  // well.
  for (size_t i = 0; i < tracks_.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (tracks_[i].Index() == tracks_[j].Index())
        throw std::runtime_error("parameter " + plugin.Parameters()[tracks_[i].Index()].name +
                                 " is given more than once");
  sent_.resize(tracks_.size());
}

void ParameterTracks::Send(Instance& instance, bool newInstance, double seconds) {
  for (size_t i = 0; i < tracks_.size(); ++i) {
    const ParameterSetting setting = tracks_[i].At(seconds);
    // An empty sent_ entry means nothing was sent yet. The record does not know which instance
    // received it, so the caller must pass newInstance when switching, or unchanged values would
    // be skipped.
    if (!newInstance && sent_[i] && SameSetting(*sent_[i], setting)) continue;
    instance.Set(setting);
    sent_[i] = setting;
  }
}

}  // namespace host
