// The performance log in a real GL context, on a clock the test drives: when lines come,
// what they cover, where they go, and what it does with folders and files it must not use.
#include <sys/stat.h>
#include <unistd.h>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "GLTestSupport.h"
#include "LogHook.h"
#include "PerfLog.h"

namespace {

namespace fs = std::filesystem;

double fakeNow = 0.0;
double FakeClock() { return fakeNow; }

std::string Contents(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A folder of the test's own standing in for the user's files; the environment the
// settings folders come from points into it.
class PerfLogTest : public gltest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    root_ = fs::path(TEST_OUTPUT_DIR) /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    for (const char* name : {"FX_PERF", "XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME"}) unsetenv(name);
    setenv("HOME", Home().c_str(), 1);
  }

  fs::path Home() const { return root_ / "home"; }
  // The settings folder in $HOME/Documents.
  fs::path HomeFolder() const { return Home() / "Documents" / "TeskFX"; }

  // One frame from `start` to `end` seconds; the GPU finishes it.
  static void Frame(diag::PerfLog& log, double start, double end) {
    fakeNow = start;
    log.FrameStart();
    glFinish();
    fakeNow = end;
    log.FrameEnd(1920, 1080, 1.f);
  }
  // Frames of 10 ms every 100 ms, from `from` up to `to` seconds.
  static void Frames(std::vector<diag::PerfLog*> logs, double from, double to) {
    for (int i = 0; from + i * 0.1 <= to + 1e-9; ++i)
      for (diag::PerfLog* log : logs) Frame(*log, from + i * 0.1, from + i * 0.1 + 0.01);
  }

  fs::path root_;
  diag::PerfSwitch switch_;
};

TEST_F(PerfLogTest, FirstLineComesAPeriodAfterTurningOnAndCoversTheFramesSince) {
  setenv("FX_PERF", "", 1);  // set, even empty
  fs::create_directories(HomeFolder());
  diag::PerfLog log(switch_, &FakeClock);
  Frames({&log}, 100.0, 104.9);
  EXPECT_FALSE(fs::exists(HomeFolder() / "perf.log"));

  Frame(log, 105.0, 105.01);
  const std::vector<std::string> lines = Lines(HomeFolder() / "perf.log");
  ASSERT_EQ(lines.size(), 1u);
  // 51 frames from 100.0 to 105.01 s, each 10 ms of CPU time; timestamps came back.
  const std::regex layout(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d {20} 1920x1080  scale 100%   10\.2 fps  )"
      R"(gpu +(\d+\.\d\d) ms \(max +(\d+\.\d\d)\)  cpu 10\.00 ms \(max 10\.00\))");
  std::smatch figures;
  ASSERT_TRUE(std::regex_match(lines[0], figures, layout)) << lines[0];
  EXPECT_LE(std::stod(figures[1]), std::stod(figures[2]));

  // The next period starts at the line.
  Frames({&log}, 105.1, 109.9);
  EXPECT_EQ(Lines(HomeFolder() / "perf.log").size(), 1u);
  Frame(log, 110.1, 110.11);
  EXPECT_EQ(Lines(HomeFolder() / "perf.log").size(), 2u);
}

TEST_F(PerfLogTest, APeriodWithoutAGpuResultShowsMinusOne) {
  setenv("FX_PERF", "1", 1);
  fs::create_directories(HomeFolder());
  diag::PerfLog log(switch_, &FakeClock);
  Frame(log, 0.0, 5.0);  // its timestamps are read at the next frame start at the earliest
  const std::string line = Contents(HomeFolder() / "perf.log");
  EXPECT_NE(line.find("    0.2 fps  gpu  -1.00 ms (max   0.00)  cpu 5000.00 ms (max 5000.00)\n"),
            std::string::npos)
      << line;
}

TEST_F(PerfLogTest, TheMarkerInTheFirstCandidateWins) {
  const fs::path xdg = root_ / u8"Документы ü";  // UTF-8 paths pass as they are
  setenv("XDG_DOCUMENTS_DIR", xdg.c_str(), 1);
  for (const fs::path& folder : {xdg / "TeskFX", HomeFolder()}) {
    fs::create_directories(folder);
    std::ofstream(folder / "perf_on");
  }
  diag::PerfLog log(switch_, &FakeClock);
  Frame(log, 0.0, 5.0);
  EXPECT_EQ(Lines(xdg / "TeskFX" / "perf.log").size(), 1u);
  EXPECT_FALSE(fs::exists(HomeFolder() / "perf.log"));
}

// What the log hook was told, in order.
std::vector<std::string> told;
void Remember(const char* line) { told.push_back(line); }

TEST_F(PerfLogTest, SaysOnceThatItsFolderIsMissingAndOnceWhereItWrites) {
  setenv("FX_PERF", "1", 1);
  told.clear();
  diag::SetLogSink(&Remember);
  diag::PerfLogNotices notices;
  diag::PerfLog first(switch_, &FakeClock, notices), second(switch_, &FakeClock, notices);
  // Two instances, several looks at the switch and lines due: said once, no folder made.
  Frames({&first, &second}, 0.0, 12.0);
  EXPECT_EQ(told, std::vector<std::string>{"performance log not written: folder " +
                                           HomeFolder().string() +
                                           "/ does not exist (create it to get perf.log)"});
  EXPECT_FALSE(fs::exists(Home() / "Documents"));

  // The folder made while the host runs: where the log goes, said at the next look.
  fs::create_directories(HomeFolder());
  Frames({&first, &second}, 12.1, 30.0);
  diag::SetLogSink(nullptr);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], "performance log writes to " + (HomeFolder() / "perf.log").string());
  EXPECT_FALSE(Lines(HomeFolder() / "perf.log").empty());
}

TEST_F(PerfLogTest, TheUserDirsFileNamesTheDocumentsFolder) {
  // What xdg-user-dirs writes; the folder it names comes before $HOME/Documents.
  fs::create_directories(Home() / ".config");
  std::ofstream(Home() / ".config" / "user-dirs.dirs")
      << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  EXPECT_EQ(diag::SettingsFolderCandidates(),
            (std::vector<std::string>{(Home() / "Dokumente" / "TeskFX").string() + "/",
                                      HomeFolder().string() + "/"}));
}

TEST_F(PerfLogTest, MakingAndRemovingTheMarkerSwitchesEveryRunningInstance) {
  fs::create_directories(HomeFolder());
  const fs::path logFile = HomeFolder() / "perf.log";
  diag::PerfLog first(switch_, &FakeClock), second(switch_, &FakeClock);
  Frames({&first, &second}, 0.0, 0.9);
  std::ofstream(HomeFolder() / "perf_on");
  // Seen at the next look, 3 s after the first; a line from each 5 s later.
  Frames({&first, &second}, 1.0, 7.9);
  EXPECT_FALSE(fs::exists(logFile));
  Frames({&first, &second}, 8.0, 8.0);
  EXPECT_EQ(Lines(logFile).size(), 2u);

  fs::remove(HomeFolder() / "perf_on");
  // Off at the next look, at about 9 s, before the lines due at 13 s.
  Frames({&first, &second}, 8.1, 30.0);
  EXPECT_EQ(Lines(logFile).size(), 2u);
}

TEST_F(PerfLogTest, FxPerfWithoutAnyCandidateFolderWritesInTheCurrentFolder) {
  unsetenv("HOME");
  setenv("FX_PERF", "1", 1);
  const fs::path cwd = fs::current_path();
  fs::create_directories(root_ / "cwd");
  fs::current_path(root_ / "cwd");
  diag::PerfLog log(switch_, &FakeClock);
  Frame(log, 0.0, 5.0);
  fs::current_path(cwd);
  EXPECT_EQ(Lines(root_ / "cwd" / "perf.log").size(), 1u);
}

TEST_F(PerfLogTest, AFolderThatCannotBeWrittenDropsTheLineAndStartsAFreshPeriod) {
  setenv("FX_PERF", "1", 1);  // the folder does not exist
  diag::PerfLog log(switch_, &FakeClock);
  Frame(log, 0.0, 5.0);
  EXPECT_FALSE(fs::exists(Home() / "Documents"));

  fs::create_directories(HomeFolder());
  for (double t : {6.0, 7.0, 8.0, 9.0, 10.0}) Frame(log, t, t + 0.01);
  const std::vector<std::string> lines = Lines(HomeFolder() / "perf.log");
  ASSERT_EQ(lines.size(), 1u);
  // Only the five frames since 5 s, none of the dropped period's 5000 ms.
  EXPECT_NE(lines[0].find("    1.0 fps  gpu"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("cpu 10.00 ms (max 10.00)"), std::string::npos) << lines[0];
}

TEST_F(PerfLogTest, WhatStandsAtTheLogPathIsNeverFollowedOrReplaced) {
  setenv("FX_PERF", "1", 1);
  const fs::path logPath = HomeFolder() / "perf.log";
  const fs::path outside = root_ / "outside.txt";
  struct Case {
    const char* what;
    void (*make)(const fs::path& logPath, const fs::path& outside);
    bool needsNonRoot;
  };
  const Case cases[] = {
      {"link to a file elsewhere",
       [](const fs::path& log, const fs::path& out) {
         std::ofstream(out) << "mine\n";
         fs::create_symlink(out, log);
       }, false},
      {"link to a file that does not exist yet",
       [](const fs::path& log, const fs::path& out) { fs::create_symlink(out, log); }, false},
      {"folder", [](const fs::path& log, const fs::path&) { fs::create_directory(log); }, false},
      {"pipe without a reader",
       [](const fs::path& log, const fs::path&) { ASSERT_EQ(mkfifo(log.c_str(), 0644), 0); },
       false},
      {"file without write permission",
       [](const fs::path& log, const fs::path&) {
         std::ofstream(log) << "kept\n";
         fs::permissions(log, fs::perms::owner_read);
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsNonRoot && geteuid() == 0) continue;  // root writes regardless of permissions
    fs::remove_all(root_ / "home");
    fs::remove(outside);
    fs::create_directories(HomeFolder());
    c.make(logPath, outside);
    const fs::file_status before = fs::symlink_status(logPath);
    const std::string outsideBefore = fs::exists(outside) ? Contents(outside) : "(none)";

    diag::PerfSwitch perfSwitch;
    diag::PerfLog log(perfSwitch, &FakeClock);
    Frame(log, 0.0, 5.0);

    EXPECT_EQ(fs::symlink_status(logPath).type(), before.type());
    EXPECT_EQ(fs::exists(outside) ? Contents(outside) : "(none)", outsideBefore);
    if (fs::is_directory(fs::symlink_status(logPath))) {
      EXPECT_TRUE(fs::is_empty(logPath));
    }
    if (fs::is_regular_file(fs::symlink_status(logPath))) {
      EXPECT_EQ(Contents(logPath), "kept\n");
    }
  }
}

TEST_F(PerfLogTest, AnyEntryNamedLikeTheMarkerThatCanBeStatedTurnsLoggingOn) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& marker);
    bool on;
  };
  const Case cases[] = {
      {"folder", [](const fs::path& marker) { fs::create_directory(marker); }, true},
      {"link to a folder", [](const fs::path& marker) {
         fs::create_symlink(marker.parent_path().parent_path(), marker);
       }, true},
      {"link to nothing", [](const fs::path& marker) {
         fs::create_symlink(marker.parent_path() / "gone", marker);
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "home");
    fs::create_directories(HomeFolder());
    c.make(HomeFolder() / "perf_on");
    diag::PerfSwitch perfSwitch;
    diag::PerfLog log(perfSwitch, &FakeClock);
    Frame(log, 0.0, 5.0);
    EXPECT_EQ(fs::exists(HomeFolder() / "perf.log"), c.on);
  }
}

}  // namespace
