// ffgl-unload-cycles: what a host that rescans its plugin folder does to the plugin DLL.
// Loads and frees the library CYCLES times, first with no call, then with the calls of a
// folder scan (identity, initialise, the parameter table, deinitialise), then with an
// instance rendering frames in the host's GL context, and counts the process's kernel
// handles (by object type) and threads before and after each run. A cycle must leave
// nothing behind: both counts after equal to before.
// Usage: ffgl-unload-cycles LIBRARY [CYCLES]. Prints the counts; exit 1 if anything is left.
//
// Handles are counted in the system's handle table (NtQuerySystemInformation), kept to this
// process: GetProcessHandleCount answers 0 under Wine.
#include <GL/glew.h>
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "FFGL.h"
#include "HostContext.h"
#include "HostTextures.h"
#include "MixedArgument.h"
#include "Patterns.h"

namespace {

using smoke::Number;
using smoke::Pointer;

// The table SystemHandleInformation (16) answers: a count, then one entry per handle.
struct HandleEntry {
  ULONG ownerProcessId;
  UCHAR objectTypeIndex;
  UCHAR flags;
  USHORT handle;
  PVOID object;
  ACCESS_MASK grantedAccess;
};
struct HandleTable {
  ULONG count;
  HandleEntry entries[1];
};
constexpr auto kSystemHandleInformation = SYSTEM_INFORMATION_CLASS(16);
constexpr auto kObjectTypeInformation = OBJECT_INFORMATION_CLASS(2);
constexpr NTSTATUS kInfoLengthMismatch = NTSTATUS(0xC0000004L);

using QuerySystemInformation = NTSTATUS(NTAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
using QueryObject = NTSTATUS(NTAPI*)(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);

template <typename Function>
Function NtFunction(const char* name) {
  // GetProcAddress answers a generic function pointer; void (*)() makes the cast explicit.
  const auto function = reinterpret_cast<Function>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
  if (!function) throw std::runtime_error(std::string("ntdll has no ") + name);
  return function;
}

// The type name of one of this process's handles ("Event", "Semaphore", "Thread" ...).
std::string TypeName(HANDLE handle) {
  static const auto queryObject = NtFunction<QueryObject>("NtQueryObject");
  alignas(8) unsigned char buffer[1024];
  if (queryObject(handle, kObjectTypeInformation, buffer, sizeof buffer, nullptr) < 0) return "?";
  const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer);  // the type's name first
  std::string text;
  for (USHORT i = 0; i < name->Length / sizeof(wchar_t); ++i) text += char(name->Buffer[i]);
  return text.empty() ? "unnamed" : text;
}

// This process's handles by type, and its threads.
struct Census {
  std::map<std::string, int> handles;
  int threads = 0;

  int Handles() const {
    int total = 0;
    for (const auto& [type, count] : handles) total += count;
    return total;
  }
  bool operator==(const Census& other) const {
    return handles == other.handles && threads == other.threads;
  }
  std::string Text() const {
    std::string text = std::to_string(Handles()) + " handles (";
    for (const auto& [type, count] : handles) text += type + " " + std::to_string(count) + ", ";
    if (!handles.empty()) text.resize(text.size() - 2);
    return text + "), " + std::to_string(threads) + " threads";
  }
};

int CountThreads() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) throw std::runtime_error("no thread snapshot");
  int threads = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++threads;
  CloseHandle(snapshot);
  return threads;
}

Census Count() {
  static const auto querySystem = NtFunction<QuerySystemInformation>("NtQuerySystemInformation");
  Census census;
  census.threads = CountThreads();
  std::vector<unsigned char> buffer(1 << 16);
  NTSTATUS status;
  ULONG needed = 0;
  while ((status = querySystem(kSystemHandleInformation, buffer.data(), ULONG(buffer.size()),
                               &needed)) == kInfoLengthMismatch)
    buffer.resize(buffer.size() * 2);
  if (status < 0) throw std::runtime_error("no system handle table (status " + std::to_string(status) + ")");
  const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
  for (ULONG i = 0; i < table->count; ++i) {
    const HandleEntry& entry = table->entries[i];
    if (entry.ownerProcessId == GetCurrentProcessId())
      ++census.handles[TypeName(reinterpret_cast<HANDLE>(uintptr_t(entry.handle)))];
  }
  if (census.handles.empty()) throw std::runtime_error("the system handle table lists no handle of this process");
  return census;
}

// What a cycle does between loading and freeing the library.
enum class Use { kNone, kScan, kRender };

// A picture to render from and a framebuffer to render into, in the host's context.
struct Scene {
  static constexpr host::Size kSize{64, 36};
  host::InputTexture input;
  host::HostFramebuffer target;
  Scene() {
    input.Upload(host::SceneFrame(kSize, 0));
    target.Resize(kSize);
  }
  ~Scene() {
    input.Release();
    target.Release();
  }
};

// An instance made in the current context renders a few frames and is deleted.
void Render(FF_Main_FuncPtr plugMain, Scene& scene) {
  FFGLViewportStruct viewport{0, 0, Scene::kSize.width, Scene::kSize.height};
  const FFMixed created = plugMain(FF_INSTANTIATE_GL, Pointer(&viewport), nullptr);
  if (created.UIntValue == FF_FAIL || !created.PointerValue)
    throw std::runtime_error("FF_INSTANTIATE_GL failed");
  void* instance = created.PointerValue;
  host::FramebufferScope bound(scene.target);
  for (int frame = 0; frame < 3; ++frame) {
    double seconds = frame / 30.0;
    plugMain(FF_SET_TIME, Pointer(&seconds), instance);
    FFGLTextureStruct texture = scene.input.Record();
    FFGLTextureStruct* textures[] = {&texture};
    ProcessOpenGLStruct process{1, textures, scene.target.Name()};
    if (plugMain(FF_PROCESS_OPENGL, Pointer(&process), instance).UIntValue != FF_SUCCESS)
      throw std::runtime_error("FF_PROCESS_OPENGL failed");
  }
  plugMain(FF_DEINSTANTIATE_GL, Number(0), instance);
}

// One load and free of the library, used as `use` says in between.
void Cycle(const std::string& path, Use use, Scene& scene) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) throw std::runtime_error("cannot load " + path + " (error " + std::to_string(GetLastError()) + ")");
  const auto plugMain = reinterpret_cast<FF_Main_FuncPtr>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "plugMain")));
  if (!plugMain) throw std::runtime_error("not an FFGL plugin: " + path);
  if (use != Use::kNone) {
    if (plugMain(FF_GET_INFO, Number(0), nullptr).UIntValue == FF_FAIL ||
        plugMain(FF_INITIALISE_V2, Number(0), nullptr).UIntValue != FF_SUCCESS)
      throw std::runtime_error("the plugin does not answer FF_GET_INFO and FF_INITIALISE_V2");
    const uint32_t parameters = plugMain(FF_GET_NUM_PARAMETERS, Number(0), nullptr).UIntValue;
    for (uint32_t index = 0; index < parameters; ++index) {
      plugMain(FF_GET_PARAMETER_NAME, Number(index), nullptr);
      plugMain(FF_GET_PARAMETER_TYPE, Number(index), nullptr);
      plugMain(FF_GET_PARAMETER_DEFAULT, Number(index), nullptr);
    }
    if (use == Use::kRender) Render(plugMain, scene);
    plugMain(FF_DEINITIALISE, Number(0), nullptr);
  }
  if (!FreeLibrary(module)) throw std::runtime_error("cannot free " + path);
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc == 3 ? std::atoi(argv[2]) : 20;
  if (argc < 2 || argc > 3 || cycles < 1) {
    std::fprintf(stderr, "usage: ffgl-unload-cycles LIBRARY [CYCLES], CYCLES at least 1\n");
    return 2;
  }
  bool clean = true;
  try {
    // The host's context and its textures, made before counting: they are the host's, and
    // the first window and context of a process bring handles of the system's that stay
    // (desktop, window station, registry keys).
    smoke::HostContext context;
    Scene scene;
    for (Use use : {Use::kNone, Use::kScan, Use::kRender}) {
      const Census before = Count();
      for (int cycle = 0; cycle < cycles; ++cycle) Cycle(argv[1], use, scene);
      const Census after = Count();
      const char* what = use == Use::kNone   ? ", no call"
                         : use == Use::kScan ? " with the calls of a folder scan"
                                             : " with an instance rendering 3 frames";
      std::printf("%d load/free cycles%s:\n  before: %s\n  after:  %s\n", cycles, what,
                  before.Text().c_str(), after.Text().c_str());
      clean = clean && after == before;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ffgl-unload-cycles: %s\n", error.what());
    return 1;
  }
  if (!clean) std::fprintf(stderr, "ffgl-unload-cycles: loading and freeing the library leaves handles or threads behind\n");
  return clean ? 0 : 1;
}
