// The two commands of ffgl-render. Each throws std::runtime_error with one line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

// Prints identity, capabilities and the parameter table as a host lists them.
void PrintInfo(const std::string& library);

struct RenderOptions {
  std::string library;
  std::string input = "pattern:scene";
  std::string size;  // "WxH"; empty: the input's own size
  std::optional<int> frames;  // default: the input's length
  double fps = 30;
  double bpm = 120;  // tempo of the beat information; the bar phase follows it
  std::vector<std::string> settings;  // NAME=VALUE or NAME=A..B
  std::vector<std::string> keys;  // NAME=T:V[,T:V...]
  std::string out;  // empty: frames are rendered and dropped
  bool checkState = false;
  bool bench = false;
  bool recreateOnResize = false;
  uint32_t hardwarePad = 0;
  bool mipmappedInput = false;
};

void Render(const RenderOptions& options);

}  // namespace host
