/*
 * Prints a plugin's identity, capabilities and parameters as aligned text tables on standard
 * output. PrintInfo creates a GL context, loads the plugin, turns what it reports into rows of
 * strings and deinitialises it at the end. Small formatters produce the cells and PrintTable lays
 * them out, so column widths depend only on the finished text.
 */
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "Commands.h"
#include "GLContext.h"
#include "Plugin.h"

namespace host {
namespace {

std::string Number(float value) {
  char text[32];
  // %g drops trailing zeros and keeps six significant digits, so 1.0f prints as 1 and 0.1f as 0.1.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string TypeOfPlugin(uint32_t type) {
  switch (type) {
    case FF_EFFECT: return "effect";
    case FF_SOURCE: return "source";
    case FF_MIXER: return "mixer";
    default: return "type " + std::to_string(type);
  }
}

std::string DefaultText(const ParameterInfo& parameter) {
  if (parameter.IsText()) return "\"" + parameter.defaultText + "\"";
  // The first option whose value equals the default exactly supplies its label; without a match
  // the plain number is shown.
  for (const ParameterOption& option : parameter.options)
    if (option.value == parameter.defaultValue) return option.label;
  return Number(parameter.defaultValue);
}

std::string RangeText(const ParameterInfo& parameter) {
  // Options win over a numeric range: two of them read like "Off=0, On=1", while a range reads
  // like "0..1". With neither, the cell is empty.
  if (!parameter.options.empty()) {
    std::string labels;
    for (const ParameterOption& option : parameter.options)
      labels += (labels.empty() ? "" : ", ") + option.label + "=" + Number(option.value);
    return labels;
  }
  return parameter.range ? Number(parameter.range->first) + ".." + Number(parameter.range->second) : "";
}

// Rows of cells printed in columns as wide as their widest cell.
void PrintTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows)
    for (size_t column = 0; column < row.size(); ++column) {
      // Rows may differ in length, so the widths grow to the longest row seen; new columns start
      // at 0.
      widths.resize(std::max(widths.size(), row.size()));
      widths[column] = std::max(widths[column], row[column].size());
    }
  for (const auto& row : rows) {
    std::string line;
    for (size_t column = 0; column < row.size(); ++column)
      line += "  " + row[column] + (column + 1 < row.size() ? std::string(widths[column] - row[column].size(), ' ') : "");
    // An empty last cell, such as a missing group, leaves padding behind. On a line of blanks
    // find_last_not_of gives npos, and npos + 1 is 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    std::cout << line << "\n";
  }
}

}  // namespace

void PrintInfo(const std::string& library) {
  // Locals are destroyed in reverse order, so declaring the context first keeps it alive until the
  // plugin object is gone.
  auto context = GLContext::Create();
  auto plugin = Plugin::Load(library, false);
  const PluginIdentity& id = plugin->Identity();
  const PluginCaps& caps = plugin->Caps();

  std::cout << id.name << "\n";
  PrintTable({{"ID", id.id},
              {"type", TypeOfPlugin(id.type)},
              {"API version", std::to_string(id.apiMajor) + "." + std::to_string(id.apiMinor)},
              {"plugin version", std::to_string(id.pluginMajor) + "." + std::to_string(id.pluginMinor)},
              {"description", id.description},
              {"about", id.about}});
  std::cout << "Capabilities\n";
  PrintTable({{"5", "host time", caps.setTime ? "yes" : "no"},
              {"10", "minimum input frames", std::to_string(caps.minimumInputs)},
              {"11", "maximum input frames", std::to_string(caps.maximumInputs)},
              {"16", "top-left texture orientation", caps.topLeftTextures ? "yes" : "no"}});
  std::cout << "Parameters\n";
  std::vector<std::vector<std::string>> rows = {{"#", "name", "display name", "type", "default", "range or options", "group"}};
  for (const ParameterInfo& p : plugin->Parameters())
    rows.push_back({std::to_string(p.index), p.name, p.displayName, TypeName(p.type), DefaultText(p), RangeText(p), p.group});
  PrintTable(rows);
  plugin->Deinitialise();
}

}  // namespace host
