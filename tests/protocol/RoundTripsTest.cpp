// What a frame asks of the driver. Each query (glGet*, glIs*, glGetError, a framebuffer
// status) and each uniform look-up by name is a round trip that a driver running GL on a
// worker thread must wait for. In every configuration a steady frame makes at most a
// dozen queries and no look-up by name, and no call at any time needs a newer OpenGL
// than the context's own (the capped 4.1 run of scripts/test-gl41 makes that a 4.1
// context without direct state access). The plugin's calls are counted by the recorder;
// the context check after every call still runs, uncounted.
#include <GL/glew.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <regex>
#include <utility>
#include <vector>

#include "GLCallRecorder.h"
#include "ProtocolSupport.h"

using namespace protocol_test;

namespace {

constexpr long kMaxQueriesPerFrame = 12;
constexpr host::Size kSize = {160, 90};

// Core profile version of every GL function, from the Khronos header's version blocks.
std::map<std::string, int> CoreVersions() {
  std::map<std::string, int> versions;
  std::ifstream header(GL_CORE_HEADER);
  const std::regex block(R"(#ifndef GL_VERSION_(\d)_(\d)\b.*)");
  const std::regex function(R"(GLAPI .*APIENTRY (gl\w+) ?\(.*)");
  int current = 0;
  std::smatch match;
  for (std::string line; std::getline(header, line);) {
    if (std::regex_match(line, match, block))
      current = std::stoi(match[1]) * 10 + std::stoi(match[2]);
    else if (line.rfind("#endif /* GL_VERSION_", 0) == 0)
      current = 0;
    else if (current && std::regex_match(line, match, function))
      versions.emplace(match[1], current);
  }
  return versions;
}

bool IsLookupByName(const std::string& name) {
  static const std::regex lookup(
      "glGet(UniformLocation|AttribLocation|UniformBlockIndex|UniformIndices|FragDataLocation|"
      "FragDataIndex|ProgramResourceIndex|ProgramResourceLocation|ProgramResourceLocationIndex|"
      "SubroutineIndex|SubroutineUniformLocation)");
  return std::regex_match(name, lookup);
}

bool IsStateQuery(const std::string& name) {
  static const std::regex query("glGet\\w+|glIs\\w+|glCheckFramebufferStatus");
  return std::regex_match(name, query) && !IsLookupByName(name);
}

std::string Listed(const glcalls::Counts& counts, bool (*kind)(const std::string&)) {
  std::string text;
  for (const auto& [name, count] : counts)
    if (kind(name)) text += " " + name + "x" + std::to_string(count);
  return text;
}

long Sum(const glcalls::Counts& counts, bool (*kind)(const std::string&)) {
  long sum = 0;
  for (const auto& [name, count] : counts)
    if (kind(name)) sum += count;
  return sum;
}

int ContextVersion() {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  return major * 10 + minor;
}

struct Configuration {
  const char* label;
  std::vector<std::pair<const char*, const char*>> settings;
};

const Configuration kConfigurations[] = {
    {"default", {}},
    {"Person + Motion with debris",
     {{"Scope", "Person"}, {"Motion_Mode", "Motion"}, {"Material", "Auto"}}},
    {"Render_Scale 50%", {{"Render_Scale", "50%"}}},
    {"Mix 0.5", {{"Mix", "0.5"}}},
    {"Volume_3D 1", {{"Volume_3D", "1"}}},
    {"Mode Shatter", {{"Mode", "Shatter"}}},
    {"Mode Slices H", {{"Mode", "Slices H"}}},
    {"Mode Slices V", {{"Mode", "Slices V"}}},
};

TEST(RoundTrips, SteadyFramesQueryLittleAndLookNothingUpByName) {
  const std::map<std::string, int> versions = CoreVersions();
  ASSERT_EQ(versions.at("glTexStorage2D"), 42);  // the header is read right
  auto plugin = LoadChecked(TESK_PANEDROP_PATH);
  const int contextVersion = ContextVersion();
  host::InputTexture input;
  input.Upload(Gradient(kSize));
  host::HostFramebuffer target;
  target.Resize(kSize);

  for (const Configuration& configuration : kConfigurations) {
    SCOPED_TRACE(configuration.label);
    glcalls::Take();
    host::Instance instance(*plugin, kSize);
    for (const auto& [name, value] : configuration.settings) instance.Set(name, value);
    glcalls::Counts all;
    long queries = 0, lookups = 0, mostQueries = 0, mostLookups = 0, draws = 0;
    std::string busiest;  // the calls that make up the frame with the most queries
    for (int frame = 1; frame <= 20; ++frame) {
      instance.SetTime(frame / 30.0);
      instance.SetBeat(120.f, float(frame % 15) / 15.f);
      if (frame == 11)
        for (const auto& [name, count] : glcalls::Take()) all[name] += count;
      instance.Process(input, target);
      if (frame < 11) continue;
      const glcalls::Counts counts = glcalls::Take();
      for (const auto& [name, count] : counts) all[name] += count;
      const long frameQueries = Sum(counts, IsStateQuery), frameLookups = Sum(counts, IsLookupByName);
      if (frameQueries + frameLookups > mostQueries + mostLookups || busiest.empty())
        busiest = Listed(counts, IsStateQuery) + Listed(counts, IsLookupByName);
      mostQueries = std::max(mostQueries, frameQueries);
      mostLookups = std::max(mostLookups, frameLookups);
      queries += frameQueries;
      lookups += frameLookups;
      draws += counts.count("glDrawArrays") ? counts.at("glDrawArrays") : 0;
    }
    EXPECT_LE(mostQueries, kMaxQueriesPerFrame) << busiest;
    EXPECT_EQ(mostLookups, 0) << busiest;
    instance.Close();
    for (const auto& [name, count] : glcalls::Take()) all[name] += count;
    EXPECT_GT(draws, 0) << "the recorder saw no draw: the plugin's calls were not counted";
    for (const auto& [name, count] : all) {
      const auto version = versions.find(name);
      EXPECT_TRUE(version == versions.end() || version->second <= contextVersion)
          << name << " (OpenGL " << version->second / 10 << "." << version->second % 10
          << ") called " << count << " times in an OpenGL " << contextVersion / 10 << "."
          << contextVersion % 10 << " context";
    }
    std::cout << "[ counts   ] " << configuration.label << ": " << queries / 10.0
              << " state queries and " << lookups / 10.0 << " look-ups by name per steady frame:"
              << busiest << "\n";
  }
  target.Release();
  input.Release();
}

}  // namespace
