// What Linux and macOS do alike: environment, clocks, local time and files.
#include "Platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace platform {

std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable gives nothing, while one set to an empty value gives an empty string.
  if (!value) return std::nullopt;
  return std::string(value);
}

int64_t MonotonicNanoseconds() {
  // The clock's zero point is arbitrary, so only differences between two readings mean something.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string LocalTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills the caller's own struct, where localtime would share one between threads.
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

bool PathExists(const std::string& utf8Path) {
  // stat follows links, so a link whose target is gone counts as missing.
  struct stat status;
  return ::stat(utf8Path.c_str(), &status) == 0;
}

bool AppendToFile(const std::string& utf8Path, const std::string& text) {
  // No following a link at the last step, and no waiting on a pipe with no reader.
  const int fd = ::open(utf8Path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                        0644);
  if (fd < 0) return false;
  struct stat status;
  // Asked of the open descriptor, so the file checked is the file written.
  bool written = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  // A write may take only part: if 4 of 10 bytes go, the next pass offers the remaining 6. An
  // interrupted call is repeated; any other failure ends the loop with false.
  for (size_t done = 0; written && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += size_t(n);
  }
  ::close(fd);
  return written;
}

std::FILE* OpenFile(const std::string& utf8Path, const char* mode) {
  return std::fopen(utf8Path.c_str(), mode);
}

bool MakeFolders(const std::string& utf8Path) {
  std::error_code error;
  std::filesystem::create_directories(utf8Path, error);
  // Decides the result, because create_directories also returns false when the folder was already
  // there.
  return std::filesystem::is_directory(utf8Path, error);
}

}  // namespace platform
