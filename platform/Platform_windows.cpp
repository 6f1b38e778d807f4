#include "Platform.h"

#include <GL/glew.h>
#include <windows.h>
#include <shlobj.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

namespace platform {
namespace {

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(size_t(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), count);
  return wide;
}

std::string Narrow(const wchar_t* wide) {
  int count = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (count <= 1) return {};
  std::string utf8(size_t(count - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), count, nullptr, nullptr);
  return utf8;
}

}  // namespace

ContextHandle CurrentGLContext() {
  return wglGetCurrentContext();
}

bool LoadGLEntryPoints() {
  static const bool loaded = [] {
    glewExperimental = GL_TRUE;
    return glewInit() == GLEW_OK;
  }();
  return loaded;
}

void LogLine(const std::string& line) {
  OutputDebugStringA((line + "\n").c_str());
  std::cout << line << '\n' << std::flush;
}

std::optional<std::string> GetEnv(const char* name) {
  const std::wstring wideName = Widen(name);
  DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(size, L'\0');
  GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  return Narrow(value.c_str());
}

int64_t MonotonicNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string LocalTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string DocumentsFolder() {
  // shell32 is looked up at run time so that loading the plugin never pulls it in.
  using GetFolderPathW = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  HMODULE shell = LoadLibraryW(L"shell32.dll");
  if (!shell) return {};
  // GetProcAddress answers a generic function pointer; going through void (*)() makes the
  // conversion to the real signature explicit.
  auto getFolderPath = reinterpret_cast<GetFolderPathW>(
      reinterpret_cast<void (*)()>(GetProcAddress(shell, "SHGetFolderPathW")));
  std::string folder;
  wchar_t path[MAX_PATH] = {};
  if (getFolderPath && SUCCEEDED(getFolderPath(nullptr, CSIDL_PERSONAL, nullptr, 0, path)))
    folder = Narrow(path);
  FreeLibrary(shell);
  return folder;
}

std::FILE* OpenFile(const std::string& utf8Path, const char* mode) {
  return _wfopen(Widen(utf8Path).c_str(), Widen(mode).c_str());
}

bool MakeFolders(const std::string& utf8Path) {
  std::error_code error;
  const std::filesystem::path path(Widen(utf8Path));
  std::filesystem::create_directories(path, error);
  return std::filesystem::is_directory(path, error);
}

}  // namespace platform
