// A child command (ffmpeg) with a pipe to its standard input or from its standard output.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace host {

// Throws "PURPOSE needs the COMMAND command, which is not installed" when COMMAND is
// not on the PATH.
void RequireCommand(const std::string& command, const std::string& purpose);

class CommandPipe {
 public:
  enum class Direction { kRead, kWrite };
  // Runs `arguments` (quoted for the shell here). Writing pipes ignore SIGPIPE so that a
  // command that stops shows up as a failed write, not as the end of this process. The
  // command's stderr is kept aside so that a failure can be told in one line.
  CommandPipe(const std::vector<std::string>& arguments, Direction direction);
  ~CommandPipe();
  CommandPipe(const CommandPipe&) = delete;
  CommandPipe& operator=(const CommandPipe&) = delete;

  std::FILE* Stream() const { return stream_; }
  // Waits for the command; true when it exited with status 0.
  bool Close();
  // The last line the command wrote to stderr.
  std::string LastErrorLine() const;

 private:
  std::FILE* stream_ = nullptr;
  std::string errorFile_;
};

}  // namespace host
