/*
 * Answers the platform calls through Win32 and WGL. Names and paths come in as UTF-8, are widened
 * for the wide-character system calls, and text that comes back is narrowed to UTF-8 again.
 * Settings folders are taken from the shell's answer, kept for the life of the process, and then
 * from environment variables read at each call.
 */
#include "GLEntryPoints.h"
#include "Platform.h"

#include <GL/glew.h>
#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace platform {
namespace {

std::wstring WidenFrom(UINT codePage, DWORD flags, const std::string& text) {
  // The first call only measures, the second fills. The length is passed explicitly, so the count
  // has no terminator in it: the two UTF-8 bytes C3 A9 give a count of 1.
  const int count = MultiByteToWideChar(codePage, flags, text.data(), int(text.size()), nullptr, 0);
  if (count <= 0) return {};
  std::wstring wide(size_t(count), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), int(text.size()), wide.data(), count);
  return wide;
}

// UTF-8 to UTF-16, strictly; text that is not valid UTF-8 is read in the ANSI code page.
std::wstring Widen(const std::string& utf8) {
  // The conversion fails on a length of 0, and below an empty result has to mean that the strict
  // reading failed.
  if (utf8.empty()) return {};
  std::wstring wide = WidenFrom(CP_UTF8, MB_ERR_INVALID_CHARS, utf8);
  return wide.empty() ? WidenFrom(CP_ACP, 0, utf8) : wide;
}

std::string Narrow(const wchar_t* wide) {
  // A length of -1 makes the count include the terminator: "abc" gives 4 and a string of 3. A
  // count of 1 is empty text, 0 a failure.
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

bool detail::InitialiseGLEW() { return glewInit() == GLEW_OK; }

namespace {
// Atomic, since one thread may switch the stream while another logs.
std::atomic<std::ostream*> gLogStream{&std::cout};
}  // namespace

void LogLine(const std::string& line) {
  OutputDebugStringA((line + "\n").c_str());
  *gLogStream.load() << line << '\n' << std::flush;
}

void LogToStandardError() { gLogStream = &std::cerr; }

std::optional<std::string> GetEnv(const char* name) {
  const std::wstring wideName = Widen(name);
  // Asked without a buffer, this returns the size with the terminator: 4 for "abc". Zero is a
  // failure, and only the last error tells a missing variable from another cause.
  DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(size, L'\0');
  GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  // Going through c_str() stops at the terminator, which the buffer's size counts.
  return Narrow(value.c_str());
}

// Only glibc is known to keep freed memory resident.
void ReturnFreedMemory() {}

int64_t MonotonicNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string LocalTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // The destination comes first here, the reverse of localtime_r.
  localtime_s(&local, &now);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

namespace {

// The shell's Documents folder, asked once per process. shell32 is looked up at run time
// so that loading the plugin never pulls it in.
const std::string& ShellDocumentsFolder() {
  // The static's initialiser runs once even with several threads calling; a Documents folder moved
  // later is not noticed until the process restarts.
  static const std::string folder = [] {
    using GetFolderPathW = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    std::string answer;
    HMODULE shell = LoadLibraryW(L"shell32.dll");
    if (!shell) return answer;
    // GetProcAddress answers a generic function pointer; going through void (*)() makes
    // the conversion to the real signature explicit.
    auto getFolderPath = reinterpret_cast<GetFolderPathW>(
        reinterpret_cast<void (*)()>(GetProcAddress(shell, "SHGetFolderPathW")));
    // SHGetFolderPathW takes no buffer size and expects room for MAX_PATH characters.
    wchar_t path[MAX_PATH] = {};
    if (getFolderPath && SUCCEEDED(getFolderPath(nullptr, CSIDL_PERSONAL, nullptr, 0, path)))
      answer = Narrow(path);
    // Released only after the call through getFolderPath, whose address lies in this library.
    FreeLibrary(shell);
    return answer;
  }();
  return folder;
}

}  // namespace

std::vector<std::string> SettingsParentFolders() {
  std::vector<std::string> folders;
  // The shell's folder goes first, as it follows a Documents folder the user has moved. The
  // entries below are not compared with it, so the same folder can appear twice.
  if (!ShellDocumentsFolder().empty()) folders.push_back(ShellDocumentsFolder());
  for (const char* variable : {"OneDrive", "USERPROFILE", "PUBLIC"})
    if (auto value = GetEnv(variable); value && !value->empty())
      folders.push_back(*value + "\\Documents");
  return folders;
}

bool PathExists(const std::string& utf8Path) {
  return GetFileAttributesW(Widen(utf8Path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool AppendToFile(const std::string& utf8Path, const std::string& text) {
  // The reparse point itself is opened, never its target, and then refused.
  HANDLE file = CreateFileW(Widen(utf8Path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // The checks run on the open handle, so they describe the very file that is written. The disk
  // test comes first and rules out devices and pipes.
  BY_HANDLE_FILE_INFORMATION info{};
  const bool regular =
      GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
      !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
  DWORD written = 0;
  // Nothing is written unless the file is regular, and a short write counts as a failure. Append
  // access without general write access makes the data land at the file's end, with no seek.
  const bool ok = regular &&
                  WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) &&
                  written == DWORD(text.size());
  CloseHandle(file);
  return ok;
}

std::FILE* OpenFile(const std::string& utf8Path, const char* mode) {
  // The mode is widened as well, because _wfopen takes both as wide text.
  return _wfopen(Widen(utf8Path).c_str(), Widen(mode).c_str());
}

bool MakeFolders(const std::string& utf8Path) {
  std::error_code error;
  // Built from wide text, since a path made from a narrow std::string would be read in the ANSI
  // code page.
  const std::filesystem::path path(Widen(utf8Path));
  std::filesystem::create_directories(path, error);
  // A folder that already existed counts as success; a file of that name does not.
  return std::filesystem::is_directory(path, error);
}

}  // namespace platform
