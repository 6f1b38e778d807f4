// ffgl-smoke: the plugin library as a GL host of the desktop sees it. Makes an OpenGL 4.1
// core context of the window system (WGL on Windows, GLX on Linux: an X server's pbuffer),
// loads the library by path, checks its identity and its parameter table, renders a few
// frames of a fixed picture with the context check after every plugMain call, and writes
// the input and the last frame as PNGs.
// Usage: ffgl-smoke LIBRARY OUTPUT_FOLDER. Every failure is one line on stderr and exit 1.
#include <GL/glew.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <GL/glx.h>
#include <dlfcn.h>

#include <cstdlib>
#endif

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "FFGL.h"
#include "HostContext.h"
#include "HostTextures.h"
#include "MixedArgument.h"
#include "Patterns.h"
#include "PngWriter.h"
#include "StateCheck.h"

namespace {

using smoke::Number;
using smoke::Pointer;

// What is rendered, kept equal to the ffgl-render command the output is compared with:
// Shatter over a still 320x180 picture, eight frames at 4 fps (host time frame / fps),
// 120 bpm, the effect's clock on the host time.
constexpr host::Size kSize{320, 180};
constexpr int kFrames = 8;
constexpr double kFps = 4, kBpm = 120;
constexpr float kShatter = 1;

// The parameter table the plugin must list: names and whether each is an option.
struct Expected {
  const char* name;
  bool option;
};
constexpr Expected kParameters[] = {
    {"Mode", true},          {"Content", true},      {"Count", false},        {"Size", false},
    {"Rate", false},         {"Gravity", false},     {"Spin", false},         {"Tilt_3D", false},
    {"Glass", false},        {"Tint", false},        {"Floor", false},        {"Shadow", false},
    {"Frost", false},        {"Thickness", false},   {"Volume_3D", false},    {"Mix", false},
    {"Motion_Mode", true},   {"Motion", false},      {"Motion_Sens", false},  {"Motion_Decay", false},
    {"Debris", false},       {"Collide", false},     {"Ground", false},       {"Material", true},
    {"Edge_Smooth", false},  {"Inertia", false},     {"Scope", true},         {"Mask_Source", true},
    {"Luma_Key", false},     {"Render_Scale", true},
};

using smoke::HostContext;
using smoke::Require;

uint32_t BitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

#ifdef _WIN32
using Module = HMODULE;

Module Load(const std::string& path) {
  Module module = LoadLibraryA(path.c_str());
  Require(module, "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")");
  return module;
}

void Unload(Module module) { FreeLibrary(module); }

template <typename Function>
Function Lookup(Module module, const char* name) {
  // GetProcAddress answers a generic function pointer; void (*)() makes the cast explicit.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}
#else
using Module = void*;

Module Load(const std::string& path) {
  Module module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) Require(false, "cannot load " + path + " (" + dlerror() + ")");
  return module;
}

void Unload(Module module) { dlclose(module); }

template <typename Function>
Function Lookup(Module module, const char* name) {
  return reinterpret_cast<Function>(dlsym(module, name));
}
#endif

// The DLL and its entry point; every call is followed by the context check.
class Plugin {
 public:
  explicit Plugin(const std::string& path) {
    module_ = Load(path);
    plugMain_ = Lookup<FF_Main_FuncPtr>(module_, "plugMain");
    Require(plugMain_ && Lookup<void (*)()>(module_, "SetLogCallback"), "not an FFGL plugin: " + path);
  }
  ~Plugin() { Unload(module_); }

  FFMixed Call(uint32_t code, FFMixed input, void* instance = nullptr) {
    const host::HostState expected = host::HostState::Current();
    const FFMixed answer = plugMain_(code, input, instance);
    const std::string change = check_.FirstChange(expected);
    Require(change.empty(), "after function code " + std::to_string(code) + ", " + change);
    return answer;
  }
  void Succeed(uint32_t code, FFMixed input, void* instance = nullptr) {
    Require(Call(code, input, instance).UIntValue == FF_SUCCESS, "function code " + std::to_string(code) + " failed");
  }

 private:
  Module module_ = nullptr;
  FF_Main_FuncPtr plugMain_ = nullptr;
  host::StateCheck check_;
};

void CheckIdentity(Plugin& plugin) {
  const FFMixed answer = plugin.Call(FF_GET_INFO, Number(0));
  Require(answer.UIntValue != FF_FAIL && answer.PointerValue, "FF_GET_INFO failed");
  const auto* info = static_cast<const PluginInfoStruct*>(answer.PointerValue);
  Require(std::string(info->PluginUniqueID, 4) == "Q7P2", "plugin ID is not Q7P2");
  Require(std::string(info->PluginName, strnlen(info->PluginName, 16)) == "Tesk PaneDrop",
          "plugin name is not Tesk PaneDrop");
  Require(info->APIMajorVersion == 2 && info->APIMinorVersion == 1, "FFGL API is not 2.1");
  Require(info->PluginType == FF_EFFECT, "not an effect");
  std::printf("identity: Q7P2 \"Tesk PaneDrop\", FFGL 2.1 effect\n");
}

void CheckParameters(Plugin& plugin) {
  const uint32_t count = plugin.Call(FF_GET_NUM_PARAMETERS, Number(0)).UIntValue;
  Require(count == std::size(kParameters), "the plugin lists " + std::to_string(count) + " parameters, not 30");
  for (uint32_t index = 0; index < count; ++index) {
    const FFMixed name = plugin.Call(FF_GET_PARAMETER_NAME, Number(index));
    const uint32_t type = plugin.Call(FF_GET_PARAMETER_TYPE, Number(index)).UIntValue;
    const Expected& expected = kParameters[index];
    Require(name.UIntValue != FF_FAIL && name.PointerValue &&
                std::string(static_cast<const char*>(name.PointerValue)) == expected.name,
            "parameter " + std::to_string(index) + " is not " + expected.name);
    Require(type == (expected.option ? FF_TYPE_OPTION : FF_TYPE_STANDARD),
            std::string("parameter ") + expected.name + " has type " + std::to_string(type));
  }
  std::printf("parameters: 30, names and types as listed\n");
}

// Straight alpha for the PNG, the way ffgl-render writes its frames.
host::Image StraightAlpha(host::Image image) {
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    const uint8_t alpha = image.rgba[i + 3];
    for (int c = 0; c < 3; ++c)
      image.rgba[i + c] = alpha ? uint8_t(std::lround(std::min(255.0f, image.rgba[i + c] * 255.0f / alpha))) : 0;
  }
  return image;
}

void Render(Plugin& plugin, const std::string& folder) {
  const host::Image picture = host::SceneFrame(kSize, 0);  // opaque: premultiplied as it stands
  smoke::WritePng(picture, folder + "/input.png");
  host::InputTexture input;
  host::HostFramebuffer target;
  input.Upload(picture);
  target.Resize(kSize);

  FFGLViewportStruct viewport{0, 0, kSize.width, kSize.height};
  const FFMixed created = plugin.Call(FF_INSTANTIATE_GL, Pointer(&viewport));
  Require(created.UIntValue != FF_FAIL && created.PointerValue, "FF_INSTANTIATE_GL failed");
  void* instance = created.PointerValue;
  SetHostinfoStruct hostInfo{"ffgl-smoke", "1.0"};
  plugin.Call(FF_SET_HOSTINFO, Pointer(&hostInfo), instance);
  plugin.Call(FF_CONNECT, Number(0), instance);

  for (int frame = 0; frame < kFrames; ++frame) {
    double seconds = frame / kFps;
    plugin.Succeed(FF_SET_TIME, Pointer(&seconds), instance);
    const double bars = seconds * kBpm / 240;
    SetBeatinfoStruct beat{float(kBpm), float(bars - std::floor(bars))};
    plugin.Call(FF_SET_BEATINFO, Pointer(&beat), instance);
    if (frame == 0) {
      SetParameterStruct mode{0, Number(BitsOf(kShatter))};
      plugin.Succeed(FF_SET_PARAMETER, Pointer(&mode), instance);
    }
    FFGLTextureStruct texture = input.Record();
    FFGLTextureStruct* textures[] = {&texture};
    ProcessOpenGLStruct process{1, textures, target.Name()};
    target.Clear();
    host::FramebufferScope bound(target);
    plugin.Succeed(FF_PROCESS_OPENGL, Pointer(&process), instance);
  }
  smoke::WritePng(StraightAlpha(target.Read()), folder + "/shatter.png");

  plugin.Call(FF_DISCONNECT, Number(0), instance);
  plugin.Succeed(FF_DEINSTANTIATE_GL, Number(0), instance);
  input.Release();
  target.Release();
  std::printf("rendered %d frames of Shatter at %ux%u with the context check after every call\n", kFrames,
              kSize.width, kSize.height);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ffgl-smoke LIBRARY OUTPUT_FOLDER\n");
    return 2;
  }
  try {
    // The effect's clock follows the host time, as under ffgl-render.
#ifdef _WIN32
    SetEnvironmentVariableW(L"FX_DEMO_CLOCK", L"1");
#else
    setenv("FX_DEMO_CLOCK", "1", 1);
#endif
    HostContext context;
    std::printf("OpenGL: %s, %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    Plugin plugin(argv[1]);
    CheckIdentity(plugin);
    plugin.Succeed(FF_INITIALISE_V2, Number(0));
    CheckParameters(plugin);
    Render(plugin, argv[2]);
    plugin.Succeed(FF_DEINITIALISE, Number(0));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ffgl-smoke: %s\n", error.what());
    return 1;
  }
  return 0;
}
