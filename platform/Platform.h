// The only place that knows the operating system: GL context identity, log output,
// environment, clocks, local time and where the user's settings are kept.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Opaque handle of the GL context current on this thread (null when none).
// Key of the program cache and the target pool.
using ContextHandle = const void*;
ContextHandle CurrentGLContext();

// Loads the OpenGL entry points (GLEW) in the current context: true when that context is
// OpenGL 4.1 or later and the load, made in it or an earlier context, gave every
// function the engine calls. False while no such context is current; a load that fell
// short is made again at the next call.
bool LoadGLEntryPoints();

// One log line to the debugger output (where the system has one) and standard output
// (standard error on macOS, where a GUI host's standard error reaches the system log).
void LogLine(const std::string& line);

// From now on LogLine writes to standard error instead of standard output: for a front
// whose host may write its own data (a video stream) to standard output.
void LogToStandardError();

// Value of an environment variable, or nothing when it does not exist.
std::optional<std::string> GetEnv(const char* name);

// Gives heap memory that was freed but is still held by the C library back to the
// system (glibc keeps it resident otherwise): for a front that let go of large GL
// objects, whose storage a software renderer takes from the heap. May take milliseconds
// on a large heap: not in the host's render path.
void ReturnFreedMemory();

// Monotonic clock in nanoseconds.
int64_t MonotonicNanoseconds();

// Local time as "YYYY-MM-DD HH:MM:SS".
std::string LocalTimeText();

// Separator of folder names in a path.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The folders a settings folder of the user's is looked for in, in order (UTF-8, without
// a trailing separator); empty when none is known. The user's documents folders on
// Windows and Linux; Application Support in the user's Library on macOS, where the
// Documents folder is privacy-protected and a look into it may prompt the user.
std::vector<std::string> SettingsParentFolders();

// Whether a file status query on a UTF-8 path succeeds: a file or folder exists there.
bool PathExists(const std::string& utf8Path);

// Appends `text` to the regular file named by a UTF-8 path, creating it when missing.
// A symbolic link, a folder or any other kind of file at that path is left alone;
// false when the text was not written.
bool AppendToFile(const std::string& utf8Path, const std::string& text);

// Opens a file named by a UTF-8 path.
std::FILE* OpenFile(const std::string& utf8Path, const char* mode);

// Creates a folder (and its parents) named by a UTF-8 path; true when it exists after.
bool MakeFolders(const std::string& utf8Path);

}  // namespace platform
