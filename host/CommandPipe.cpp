/*
 * Runs a command through the shell with popen and sends its stderr to a temporary file of its own.
 * Close waits for the command and yields its success; LastErrorLine is best read after that, when
 * the output is complete, and before the destructor removes the file.
 */
#include "CommandPipe.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace host {
namespace {

std::string Quoted(const std::string& argument) {
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so it closes them, adds an escaped
  // quote and reopens them: it's becomes 'it'\''s'.
  for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool OnPath(const std::string& command) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && access((folder + "/" + command).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace

void RequireCommand(const std::string& command, const std::string& purpose) {
  if (!OnPath(command))
    throw std::runtime_error(purpose + " needs the " + command + " command, which is not installed");
}

CommandPipe::CommandPipe(const std::vector<std::string>& arguments, Direction direction) {
  std::string line;
  for (const std::string& argument : arguments) line += (line.empty() ? "" : " ") + Quoted(argument);
  // The process id and this counter together keep the file names of simultaneous pipes apart.
  static std::atomic<int> count{0};
  errorFile_ = (std::filesystem::temp_directory_path() /
                ("ffgl-render-" + std::to_string(getpid()) + "-" + std::to_string(count++) + ".txt"))
                   .string();
  line += " 2>" + Quoted(errorFile_);
  // This holds for the whole process and outlasts the pipe.
  if (direction == Direction::kWrite) std::signal(SIGPIPE, SIG_IGN);
  stream_ = popen(line.c_str(), direction == Direction::kRead ? "r" : "w");
  // popen fails only when the shell cannot be started; an unknown command shows up later, as a
  // non-zero status in Close.
  if (!stream_) throw std::runtime_error("cannot start " + arguments.front());
}

CommandPipe::~CommandPipe() {
  Close();
  std::error_code error;
  std::filesystem::remove(errorFile_, error);
}

bool CommandPipe::Close() {
  // A second call returns false even after a success, so keep the first result.
  if (!stream_) return false;
  const int status = pclose(stream_);
  stream_ = nullptr;
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string CommandPipe::LastErrorLine() const {
  std::ifstream errors(errorFile_);
  std::string last;
  for (std::string line; std::getline(errors, line);)
    if (!line.empty()) last = line;
  return last;
}

}  // namespace host
