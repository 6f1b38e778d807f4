// The diagnostics seen from a host: the plugin loaded by path and driven through plugMain,
// and ffgl-render run as a command, since the pass timer is switched while the library loads.
#include <sys/wait.h>

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ProtocolSupport.h"

using namespace protocol_test;

namespace {

namespace fs = std::filesystem;

std::set<unsigned> LiveQueries() {
  std::set<unsigned> queries;
  for (GLuint name = 1; name < 512; ++name)
    if (glIsQuery(name)) queries.insert(name);
  return queries;
}

// A home folder of the test's own with an empty settings folder in it.
fs::path FreshHome() {
  const fs::path home = fs::path(TEST_OUTPUT_DIR) /
                        ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(home);
  fs::create_directories(home / "Documents" / "TeskFX");
  for (const char* name : {"FX_PERF", "FX_PASS_TIMES", "XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME"})
    unsetenv(name);
  setenv("HOME", home.c_str(), 1);
  return home;
}

// Frames of the effect at 64x36 through plugMain, with the context check after each call;
// `during` runs after them, before the instance is torn down. `hostLog`, when given, is the
// log callback the library is handed.
template <typename During>
void RenderFrames(int frames, During during, FFLogCallback hostLog = nullptr) {
  MainContext();
  auto plugin = LoadChecked(LIBRARY_PATH(TESK_PANEDROP_PATH));
  if (hostLog) plugin->Library().SetLogCallback(hostLog);
  {
    host::Instance instance(*plugin, {64, 36});
    host::InputTexture input;
    input.Upload(Gradient({64, 36}));
    FloatTarget target({64, 36});
    for (int i = 0; i < frames; ++i) {
      instance.SetTime(i / 30.0);
      ASSERT_EQ(target.Process(*plugin, instance.Handle(), input), FF_SUCCESS);
    }
    during();
    input.Release();
    instance.Close();
  }
  plugin->Deinitialise();
}

TEST(Diagnostics, BothOffTouchNoFileAndMakeNoQuery) {
  const fs::path home = FreshHome();
  RenderFrames(4, [] { EXPECT_EQ(LiveQueries(), std::set<unsigned>{}); });
  EXPECT_TRUE(fs::is_empty(home / "Documents" / "TeskFX"));
}

TEST(Diagnostics, TheLogTimesFramesWithQueriesReleasedAtTeardown) {
  FreshHome();
  setenv("FX_PERF", "1", 1);
  RenderFrames(4, [] { EXPECT_EQ(LiveQueries().size(), 8u); });
  EXPECT_EQ(LiveQueries(), std::set<unsigned>{});
}

std::vector<std::string> hostLog;
void HostLog(const char* line) { hostLog.push_back(line); }

TEST(Diagnostics, TheHostsLogHearsWhereThePerformanceLogWritesOrWhyItCannot) {
  // Each load of the library says it once, at its first frame with logging on.
  for (const bool folderExists : {false, true}) {
    SCOPED_TRACE(folderExists ? "with the folder" : "without the folder");
    const fs::path folder = FreshHome() / "Documents" / "TeskFX";
    if (!folderExists) fs::remove(folder);
    setenv("FX_PERF", "1", 1);
    hostLog.clear();
    RenderFrames(4, [] {}, &HostLog);
    const std::string expected =
        folderExists ? "Tesk PaneDrop: performance log writes to " + (folder / "perf.log").string()
                     : "Tesk PaneDrop: performance log not written: folder " + folder.string() +
                           "/ does not exist (create it to get perf.log)";
    EXPECT_EQ(hostLog, std::vector<std::string>{expected});
    EXPECT_EQ(fs::exists(folder), folderExists);
  }
}

struct Command {
  int exitCode = -1;
  std::string err;
};

// ffgl-render with FX_PASS_TIMES set, rendering `frames` frames of the effect.
Command RenderWithPassTimes(int frames, const std::string& settings) {
  const fs::path home = FreshHome();
  const fs::path errFile = home / "stderr.txt";
  const std::string command = "FX_PASS_TIMES=1 '" + std::string(FFGL_RENDER) + "' render '" +
                              LIBRARY_PATH(TESK_PANEDROP_PATH) + "' --size 64x36 --check-state --frames " +
                              std::to_string(frames) + " " + settings + " 2>'" +
                              errFile.string() + "'";
  Command result;
  const int status = std::system(command.c_str());
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  result.err.assign(std::istreambuf_iterator<char>(err), {});
  return result;
}

TEST(Diagnostics, PassTimesPrintEveryStageOnceEveryThirtyFrames) {
  const std::regex line(
      R"(passes ms: stab (\d+\.\d{3}) fields (\d+\.\d{3}) hist (\d+\.\d{3}) pre (\d+\.\d{3}) )"
      R"(state (\d+\.\d{3}) main (\d+\.\d{3}) blit (\d+\.\d{3}) debris (\d+\.\d{3})\n)");
  struct Case {
    int frames;
    const char* settings;
    int lines;
  };
  for (const Case& c : {Case{29, "", 0}, Case{30, "", 1},
                        Case{60, "--set Render_Scale=50% --set Scope=Person", 2}}) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames " + c.settings);
    const Command result = RenderWithPassTimes(c.frames, c.settings);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    int lines = 0;
    for (std::sregex_iterator it(result.err.begin(), result.err.end(), line), end; it != end;
         ++it)
      ++lines;
    EXPECT_EQ(lines, c.lines) << result.err;
  }
}

}  // namespace
