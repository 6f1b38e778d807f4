#include "HeadlessContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "DeviceOrder.h"
#include "Platform.h"

namespace frei0r {
namespace {

template <typename Function>
Function Extension(const char* name) {
  return reinterpret_cast<Function>(eglGetProcAddress(name));
}

// Whether the blank-separated `list` holds `name`.
bool Lists(const char* list, const char* name) {
  const size_t length = std::strlen(name);
  for (const char* at = list; at && (at = std::strstr(at, name)); at += length)
    if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  return false;
}

const char* CreateContext(EGLDisplay display, EGLContext& context) {
  const EGLenum api = eglQueryAPI();
  const bool bound = eglBindAPI(EGL_OPENGL_API);
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4,
                                      EGL_CONTEXT_MINOR_VERSION, 1,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  const char* failure = nullptr;
  if (!bound)
    failure = "EGL has no desktop OpenGL";
  else if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0)
    failure = "no EGL configuration for desktop OpenGL";
  else if ((context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes)) ==
           EGL_NO_CONTEXT)
    failure = "no OpenGL 4.1 core context";
  eglBindAPI(api);
  return failure;
}

// Initialises `display` (kept for the process: other instances may be using it) and makes
// a context on it to see that it can; why it cannot, or null.
const char* Unusable(EGLDisplay display) {
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY) return "no display";
  if (!eglInitialize(display, &major, &minor)) return "cannot be initialised";
  EGLContext trial = EGL_NO_CONTEXT;
  if (const char* failure = CreateContext(display, trial)) return failure;
  eglDestroyContext(display, trial);
  return nullptr;
}

EGLDisplay PlatformDisplay(EGLenum platform, void* native) {
  static const auto get = Extension<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
  return get ? get(platform, native, nullptr) : EGL_NO_DISPLAY;
}

struct Device {
  EGLDeviceEXT handle;
  bool software;
  std::string name;  // "EGL device N (...)"
};

// The devices of EGL's device platform; none without the extensions that list and open them.
std::vector<Device> Devices() {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  const auto query = Extension<PFNEGLQUERYDEVICESEXTPROC>("eglQueryDevicesEXT");
  const auto describe = Extension<PFNEGLQUERYDEVICESTRINGEXTPROC>("eglQueryDeviceStringEXT");
  const bool listed = Lists(client, "EGL_EXT_device_enumeration") ||
                      Lists(client, "EGL_EXT_device_base");
  EGLint count = 0;
  if (!listed || !Lists(client, "EGL_EXT_platform_device") || !query || !describe ||
      !query(0, nullptr, &count) || count <= 0)
    return {};
  std::vector<EGLDeviceEXT> handles(static_cast<size_t>(count));
  if (!query(count, handles.data(), &count)) return {};
  std::vector<Device> devices;
  for (EGLint i = 0; i < count; ++i) {
    const char* extensions = describe(handles[size_t(i)], EGL_EXTENSIONS);
    const bool software = Lists(extensions, "EGL_MESA_device_software");
    const char* file = nullptr;
    if (Lists(extensions, "EGL_EXT_device_drm_render_node"))
      file = describe(handles[size_t(i)], EGL_DRM_RENDER_NODE_FILE_EXT);
    if (!file && Lists(extensions, "EGL_EXT_device_drm"))
      file = describe(handles[size_t(i)], EGL_DRM_DEVICE_FILE_EXT);
    devices.push_back({handles[size_t(i)], software,
                       "EGL device " + std::to_string(i) + " (" +
                           (software ? "software" : file ? file : "hardware") + ")"});
  }
  return devices;
}

struct Choice {
  EGLDisplay display = EGL_NO_DISPLAY;
  std::string where;    // as HeadlessContext::Where
  std::string failure;  // why there is no display
};

// Chosen at the first instance's first frame and kept for the process. Says one line when
// a GPU, or the device the variable numbers, was there but could not be used.
const Choice& ChosenDisplay() {
  static const Choice choice = [] {
    // The displays stay initialised for the process (terminating one would end every
    // context on it, a client's too), so EGL must stay loaded when a client unloads the
    // filter: unloaded, libglvnd and the driver would leave a display's state behind, and
    // the next load would build it anew.
    dlopen("libEGL.so.1", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    const std::vector<Device> devices = Devices();
    std::vector<bool> software;
    for (const Device& device : devices) software.push_back(device.software);
    const std::optional<std::string> requested = platform::GetEnv(kDeviceVariable);
    const DeviceOrder order = OrderDevices(software, requested);
    if (!order.notice.empty()) platform::LogLine(order.notice);

    Choice chosen;
    std::string failures;
    bool worthSaying = false;  // a GPU or the requested device failed
    const auto tryDisplay = [&](EGLDisplay display, const std::string& name) {
      if (const char* failure = Unusable(display)) {
        failures += (failures.empty() ? "" : "; ") + name + ": " + failure;
        return false;
      }
      chosen.display = display;
      chosen.where = name;
      return true;
    };
    bool found = false;
    for (size_t i = 0; i < order.devices.size() && !found; ++i) {
      const Device& device = devices[size_t(order.devices[i])];
      const bool askedFor = i == 0 && requested && order.notice.empty();
      found = tryDisplay(PlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device.handle), device.name);
      if (!found && (!device.software || askedFor)) worthSaying = true;
    }
    if (!found)
      found = tryDisplay(PlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY),
                         "the surfaceless EGL display");
    if (!found)
      chosen.failure = "no OpenGL 4.1 core context from EGL (" + failures + ")";
    else if (worthSaying)
      platform::LogLine("tesk_panedrop: " + failures + "; it renders on " + chosen.where);
    return chosen;
  }();
  return choice;
}

}  // namespace

std::unique_ptr<HeadlessContext> HeadlessContext::Create() {
  const Choice& choice = ChosenDisplay();
  EGLContext context = EGL_NO_CONTEXT;
  const char* failure = nullptr;
  if (choice.display == EGL_NO_DISPLAY)
    failure = choice.failure.c_str();
  else
    failure = CreateContext(choice.display, context);
  if (failure) {
    platform::LogLine(std::string("tesk_panedrop: ") + failure + "; frames pass unchanged");
    return nullptr;
  }
  return std::unique_ptr<HeadlessContext>(
      new HeadlessContext(choice.display, context, choice.where));
}

// Only the context goes; the display stays initialised for the rest of the process.
HeadlessContext::~HeadlessContext() { eglDestroyContext(display_, context_); }

HeadlessContext::Current::Current(const HeadlessContext& context)
    : display_(context.display_), client_(ClientContext::Save()) {
  if (!client_.ReleaseGLX())
    failure_ = "the client's GLX context cannot be set aside on this thread";
  else if (!eglBindAPI(EGL_OPENGL_API) ||
           !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context.context_))
    failure_ = "its GL context cannot be made current on this thread";
  else if (!platform::LoadGLEntryPoints())
    failure_ = "the GL entry points cannot be loaded";
}

HeadlessContext::Current::~Current() { client_.Restore(display_); }

}  // namespace frei0r
