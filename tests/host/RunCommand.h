// ffgl-render run as a command from a test, its exit code, stdout and stderr collected.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace host::test {

struct Result {
  int exitCode = -1;
  std::string out, err;
};

inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs ffgl-render with `arguments` (already quoted where needed) after `environment`.
// Its stderr goes to a file of the running test's own, as CTest runs tests side by side.
inline Result RunCommand(const std::string& arguments, const std::string& environment = "") {
  const std::string errFile = std::string(TEST_OUTPUT_DIR) + "/" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".stderr.txt";
  std::filesystem::create_directories(TEST_OUTPUT_DIR);
  const std::string command =
      environment + " " + Quoted(FFGL_RENDER) + " " + arguments + " 2>" + Quoted(errFile);
  Result result;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  result.err.assign(std::istreambuf_iterator<char>(err), {});
  return result;
}

}  // namespace host::test
