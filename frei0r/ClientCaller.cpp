/*
 * Finds out which library a call came from and derives the time unit and row length from that.
 * IdentifyCaller fills the record that the two other functions read.
 */
#include "ClientCaller.h"

#include <dlfcn.h>

#include <cstring>

namespace frei0r {
namespace {

constexpr unsigned VersionInt(unsigned major, unsigned minor, unsigned micro) {
  return major << 16 | minor << 8 | micro;
}

// The version libavfilter reports of itself, through the library already loaded.
unsigned AvfilterVersion(const char* path) {
  // RTLD_NOLOAD yields a handle only when the library is already in the process, and that handle
  // counts as a reference, which dlclose gives back.
  void* library = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (!library) return 0;
  using VersionFunction = unsigned (*)();
  const auto version = reinterpret_cast<VersionFunction>(dlsym(library, "avfilter_version"));
  const unsigned result = version ? version() : 0;
  dlclose(library);
  return result;
}

}  // namespace

ClientCaller IdentifyCaller(const void* returnAddress) {
  Dl_info info{};
  if (!returnAddress || !dladdr(returnAddress, &info) || !info.dli_fname) return {};
  const char* slash = std::strrchr(info.dli_fname, '/');
  const char* file = slash ? slash + 1 : info.dli_fname;
  if (std::strncmp(file, "libavfilter", 11) != 0) return {};
  return {true, AvfilterVersion(info.dli_fname)};
}

double SecondsPerUnit(const ClientCaller& caller) {
  // A version of 0, when the library could not be asked, also counts as milliseconds.
  const bool milliseconds = caller.ffmpeg && caller.avfilterVersion < VersionInt(11, 14, 0);
  return milliseconds ? 0.001 : 1.0;
}

int RowLength(const ClientCaller& caller, int width) {
  const unsigned version = caller.avfilterVersion;
  const bool sixteenPixelLines =
      version >> 16 == 8 && version >= VersionInt(8, 44, 0);
  // Rounds up to whole blocks of 16: width 100 gives 115 / 16 = 7, so 112.
  return sixteenPixelLines ? (width + 15) / 16 * 16 : width;
}

}  // namespace frei0r
