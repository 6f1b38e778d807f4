#include "GLCallRecorder.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

using Proc = void (*)();

// One trampoline per function: add one to its counter, then jump to the driver's function.
//   movabs r11, counter ; inc qword [r11] ; movabs r11, target ; jmp r11
// r11 carries no argument in the System V calling convention.
constexpr size_t kTrampolineSize = 32;
constexpr size_t kMaxTrampolines = 16384;  // GLEW asks for every function it knows

struct Recorded {
  std::string name;
  Proc target;
  Proc trampoline;
  long counter;  // written by the trampoline
  long taken;    // the counter at the last Take()
};

std::mutex gMutex;
std::unordered_map<std::string, Proc> gTrampolines;  // by name
std::vector<Recorded>& Functions() {
  static std::vector<Recorded>* functions = [] {
    auto* list = new std::vector<Recorded>;
    list->reserve(kMaxTrampolines);  // trampolines hold the counters' addresses
    return list;
  }();
  return *functions;
}

unsigned char* TrampolineMemory() {
  static unsigned char* memory = static_cast<unsigned char*>(
      mmap(nullptr, kTrampolineSize * kMaxTrampolines, PROT_READ | PROT_WRITE | PROT_EXEC,
           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  return memory == MAP_FAILED ? nullptr : memory;
}

Proc MakeTrampoline(Recorded& recorded, size_t index) {
  unsigned char* code = TrampolineMemory();
  if (!code) return recorded.target;
  code += index * kTrampolineSize;
  const uint64_t counter = reinterpret_cast<uint64_t>(&recorded.counter);
  const uint64_t target = reinterpret_cast<uint64_t>(recorded.target);
  unsigned char* p = code;
  *p++ = 0x49, *p++ = 0xBB;
  std::memcpy(p, &counter, 8), p += 8;
  *p++ = 0x49, *p++ = 0xFF, *p++ = 0x03;
  *p++ = 0x49, *p++ = 0xBB;
  std::memcpy(p, &target, 8), p += 8;
  *p++ = 0x41, *p++ = 0xFF, *p++ = 0xE3;
  return reinterpret_cast<Proc>(code);
}

using DlopenFunction = void* (*)(const char*, int);
DlopenFunction RealDlopen() {
  static const auto real = reinterpret_cast<DlopenFunction>(dlsym(RTLD_NEXT, "dlopen"));
  return real;
}

Proc RealEGLGetProcAddress(const char* name) {
  using Lookup = Proc (*)(const char*);
  static const Lookup real = [] {
    void* egl = RealDlopen()("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    return egl ? reinterpret_cast<Lookup>(dlsym(egl, "eglGetProcAddress")) : nullptr;
  }();
  return real ? real(name) : nullptr;
}

// Whether `address` lies in the program itself rather than in a library it loaded.
bool InMainProgram(const void* address) {
  static void* const program = RealDlopen()(nullptr, RTLD_LAZY);  // its link map
  Dl_info info{};
  void* map = nullptr;
  return dladdr1(address, &info, &map, RTLD_DL_LINKMAP) && map == program;
}

// This library, as a handle: what dlsym then finds is its eglGetProcAddress, and
// libEGL's other functions through its own dependency on libEGL.
void* OwnHandle() {
  static void* const handle = [] {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&OwnHandle), &info);
    return RealDlopen()(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  }();
  return handle;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* dlopen(const char* file, int mode) {
  if (file && std::strcmp(file, "libEGL.so.1") == 0 &&
      !InMainProgram(__builtin_return_address(0)))
    if (void* self = OwnHandle()) return self;
  return RealDlopen()(file, mode);
}

extern "C" __attribute__((visibility("default"))) Proc eglGetProcAddress(const char* name) {
  const Proc target = RealEGLGetProcAddress(name);
  if (!target || std::strncmp(name, "gl", 2) != 0) return target;
  std::lock_guard<std::mutex> lock(gMutex);
  std::vector<Recorded>& functions = Functions();
  if (const auto found = gTrampolines.find(name); found != gTrampolines.end())
    return found->second;
  if (functions.size() == kMaxTrampolines) return target;
  functions.push_back({name, target, nullptr, 0, 0});
  functions.back().trampoline = MakeTrampoline(functions.back(), functions.size() - 1);
  gTrampolines.emplace(name, functions.back().trampoline);
  return functions.back().trampoline;
}

namespace glcalls {

Counts Take() {
  std::lock_guard<std::mutex> lock(gMutex);
  Counts counts;
  for (Recorded& recorded : Functions()) {
    const long now = __atomic_load_n(&recorded.counter, __ATOMIC_RELAXED);
    if (now != recorded.taken) counts[recorded.name] = now - recorded.taken;
    recorded.taken = now;
  }
  return counts;
}

}  // namespace glcalls
