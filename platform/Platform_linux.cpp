#include "Platform.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <GL/glx.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

namespace platform {

ContextHandle CurrentGLContext() {
  if (EGLContext egl = eglGetCurrentContext(); egl != EGL_NO_CONTEXT) return egl;
  return glXGetCurrentContext();
}

bool LoadGLEntryPoints() {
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

void LogLine(const std::string& line) {
  std::cout << line << '\n' << std::flush;
}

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

std::string DocumentsFolder() {
  if (auto xdg = GetEnv("XDG_DOCUMENTS_DIR"); xdg && !xdg->empty()) return *xdg;
  if (auto home = GetEnv("HOME"); home && !home->empty()) return *home + "/Documents";
  return {};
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
