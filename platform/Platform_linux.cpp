#include "GLEntryPoints.h"
#include "Platform.h"

#include "WindowSystem_linux.h"

#include <GL/glew.h>
#include <malloc.h>

#include <atomic>
#include <fstream>
#include <iostream>

namespace platform {

ContextHandle CurrentGLContext() {
  if (const void* egl = windowsystem::CurrentEGLContext()) return egl;
  return windowsystem::CurrentGLXContext();
}

bool detail::InitialiseGLEW() {
  // GLEW's EGL form reads the current EGL display's extensions last; a GLX context has
  // no such display, and that step fails after every GL entry point is loaded (which the
  // caller checks).
  return glewInit() == GLEW_OK || !windowsystem::CurrentEGLContext();
}

void ReturnFreedMemory() {
#ifdef __GLIBC__
  // glibc gives back only the free memory at the top of each heap by itself; the rest
  // stays resident until trimmed.
  malloc_trim(0);
#endif
}

namespace {
std::atomic<std::ostream*> gLogStream{&std::cout};
}  // namespace

void LogLine(const std::string& line) {
  *gLogStream.load() << line << '\n' << std::flush;
}

void LogToStandardError() { gLogStream = &std::cerr; }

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

std::vector<std::string> SettingsParentFolders() {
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

}  // namespace platform
