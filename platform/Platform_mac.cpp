// macOS: the current CGL context, log lines to standard error, settings in
// ~/Library/Application Support (not ~/Documents, which asks the user). OpenGL comes
// from the system's framework, found at run time: the plugin is built without Apple's SDK.
#include "GLEntryPoints.h"
#include "GLProcAddress.h"
#include "Platform.h"

#include <GL/glew.h>

#include <dlfcn.h>

#include <iostream>

namespace {

// The OpenGL framework every macOS GL host has loaded; null when it cannot be opened.
void* OpenGLFramework() {
  static void* const framework =
      dlopen("/System/Library/Frameworks/OpenGL.framework/Versions/Current/OpenGL", RTLD_LAZY);
  return framework;
}

}  // namespace

extern "C" void (*TeskGLProcAddress(const char* name))() {
  void* framework = OpenGLFramework();
  return framework ? reinterpret_cast<void (*)()>(dlsym(framework, name)) : nullptr;
}

namespace platform {

ContextHandle CurrentGLContext() {
  using CurrentContext = const void* (*)();
  static const auto current = reinterpret_cast<CurrentContext>(
      OpenGLFramework() ? dlsym(OpenGLFramework(), "CGLGetCurrentContext") : nullptr);
  return current ? current() : nullptr;
}

bool detail::InitialiseGLEW() { return glewInit() == GLEW_OK; }

// A GUI host's standard error goes to the system log (Console) or to the terminal that
// started it; standard output may be a host's data.
void LogLine(const std::string& line) { std::cerr << line << '\n' << std::flush; }

void LogToStandardError() {}

// Only glibc is known to keep freed memory resident.
void ReturnFreedMemory() {}

std::vector<std::string> SettingsParentFolders() {
  const std::string home = GetEnv("HOME").value_or("");
  if (home.empty()) return {};
  return {home + "/Library/Application Support"};
}

}  // namespace platform
