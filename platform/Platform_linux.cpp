#include "Platform.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <GL/glx.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace platform {

ContextHandle CurrentGLContext() {
  if (EGLContext egl = eglGetCurrentContext(); egl != EGL_NO_CONTEXT) return egl;
  return glXGetCurrentContext();
}

bool LoadGLEntryPoints() {
  // Without a context there is nothing to load from yet (a host may make it later).
  if (!CurrentGLContext()) return false;
  static const bool loaded = [] {
    glewExperimental = GL_TRUE;
    GLenum result = glewInit();
    // GLEW built for GLX answers "no GLX display" under an EGL context although it
    // has loaded every entry point; that one answer is success when they are there.
    if (result == GLEW_ERROR_NO_GLX_DISPLAY && eglGetCurrentContext() != EGL_NO_CONTEXT &&
        glCreateProgram && glBindFramebuffer && glGenVertexArrays)
      result = GLEW_OK;
    return result == GLEW_OK;
  }();
  return loaded;
}

namespace {
std::atomic<std::ostream*> gLogStream{&std::cout};
}  // namespace

void LogLine(const std::string& line) {
  *gLogStream.load() << line << '\n' << std::flush;
}

void LogToStandardError() { gLogStream = &std::cerr; }

std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

int64_t MonotonicNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string LocalTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

namespace {

// XDG_DOCUMENTS_DIR from the user-dirs file, as "$HOME/..." or an absolute path;
// empty when the file does not name one.
std::string UserDirsDocuments(const std::string& home) {
  std::string config = GetEnv("XDG_CONFIG_HOME").value_or("");
  if (config.empty() || config.front() != '/') {
    if (home.empty()) return {};
    config = home + "/.config";
  }
  std::ifstream file(config + "/user-dirs.dirs");
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  for (std::string line; std::getline(file, line);) {
    if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 1 ||
        line.back() != '"')
      continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
      value = home.empty() ? std::string() : home + value.substr(5);
    return !value.empty() && value.front() == '/' ? value : std::string();
  }
  return {};
}

}  // namespace

std::vector<std::string> DocumentsFolders() {
  const std::string home = GetEnv("HOME").value_or("");
  std::string xdg = GetEnv("XDG_DOCUMENTS_DIR").value_or("");
  if (xdg.empty()) xdg = UserDirsDocuments(home);
  // The user-dirs convention: a folder set to the home folder itself means "none".
  if (xdg == home) xdg.clear();

  std::vector<std::string> folders;
  if (!xdg.empty()) folders.push_back(xdg);
  if (!home.empty() && home + "/Documents" != xdg) folders.push_back(home + "/Documents");
  return folders;
}

bool PathExists(const std::string& utf8Path) {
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
  bool written = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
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
  return std::filesystem::is_directory(utf8Path, error);
}

}  // namespace platform
