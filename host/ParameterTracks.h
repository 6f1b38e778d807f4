// What a render sends to the plugin's parameters from frame to frame, as a host's
// automation does: a value held for the whole render (--set NAME=VALUE), a linear ramp
// from the first frame to the last (--set NAME=A..B), or keyframes at host times
// (--key NAME=T:V,T:V...). Values reach an instance only on frames where they change.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Plugin.h"

namespace host {

// One parameter's values over host time: keys in time order, linear between them for
// parameters with a range, held from each key to the next for the others (options,
// switches); the first value holds before the first key and the last after the last.
class ParameterTrack {
 public:
  struct Key {
    double seconds = 0;
    ParameterSetting setting;
  };

  // "NAME=VALUE", or "NAME=A..B" for a parameter with a range. A ramp runs from the
  // first frame's host time (0) to the last's, (frames - 1) / fps, and needs `frames`.
  static ParameterTrack FromSet(const Plugin& plugin, const std::string& assignment, std::optional<int> frames,
                                double fps);
  // "NAME=T:V[,T:V...]", times in seconds, not decreasing; options take their labels.
  static ParameterTrack FromKeys(const Plugin& plugin, const std::string& assignment);

  uint32_t Index() const { return keys_.front().setting.index; }
  ParameterSetting At(double seconds) const;

 private:
  ParameterTrack(std::vector<Key> keys, bool linear) : keys_(std::move(keys)), linear_(linear) {}

  std::vector<Key> keys_;
  bool linear_;
};

// The tracks of one render, and what the current instance last received from them.
class ParameterTracks {
 public:
  // Every failure (unknown name, malformed ramp or key, keys out of order, a label the
  // option lacks, a parameter given twice) throws one line, before anything is sent.
  ParameterTracks(const Plugin& plugin, const std::vector<std::string>& sets, const std::vector<std::string>& keys,
                  std::optional<int> frames, double fps);

  // Sends the values for the frame at `seconds` that differ from what `instance` last
  // received; a new instance gets them all.
  void Send(Instance& instance, bool newInstance, double seconds);

 private:
  std::vector<ParameterTrack> tracks_;
  std::vector<std::optional<ParameterSetting>> sent_;  // per track
};

}  // namespace host
