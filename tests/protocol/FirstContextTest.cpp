// A first context the engine cannot use leaves nothing behind: the library's first
// instance asked for while an OpenGL ES context is current (a context older than, or
// other than, desktop OpenGL 4.1) is refused, and the next one, in the host's 4.1 context,
// loads the GL entry points there and renders. Its own program: the ES context must be
// the first the library meets in the process.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cstdlib>

#include "ProtocolSupport.h"

using namespace protocol_test;

namespace {

// A current OpenGL ES 3 context on Mesa's surfaceless platform, or a test failure.
class ESContext {
 public:
  ESContext() {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    display_ = getPlatformDisplay
                   ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                   : EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES3_BIT, EGL_NONE};
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor) ||
        !eglBindAPI(EGL_OPENGL_ES_API) ||
        !eglChooseConfig(display_, configAttributes, &config, 1, &count) || count == 0)
      return;
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
    if (context_ != EGL_NO_CONTEXT)
      current_ = eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
  }
  ~ESContext() {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
  }
  bool Current() const { return current_; }

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  bool current_ = false;
};

TEST(FirstContext, AnUnusableFirstContextIsRefusedAndTheNextLoadsTheEntryPoints) {
  // Kept loaded to the end, so that the second load is the same module, as in a host.
  std::unique_ptr<host::Plugin> first;
  {
    ESContext es;
    ASSERT_TRUE(es.Current()) << "no OpenGL ES 3 context";
    // No state check here: it asks what only desktop OpenGL has.
    first = host::Plugin::Load(TESK_PANEDROP_PATH, false);
    FFGLViewportStruct viewport{0, 0, 64, 36};
    EXPECT_EQ(first->Call(FF_INSTANTIATE_GL, Pointer(&viewport)).UIntValue, FF_FAIL);
  }
  auto plugin = LoadChecked(TESK_PANEDROP_PATH);
  host::Instance instance(*plugin, {64, 36});
  instance.Set("Mix", "0");
  instance.Set("Inertia", "0");
  host::InputTexture input;
  const host::Image picture = Gradient({64, 36});
  input.Upload(picture);
  host::HostFramebuffer target;
  target.Resize({64, 36});
  instance.Process(input, target);
  // Mix 0 gives the input back, within one 8-bit step of filtering.
  const host::Image output = target.Read();
  int largest = 0;
  for (size_t i = 0; i < output.rgba.size(); ++i)
    largest = std::max(largest, std::abs(int(output.rgba[i]) - int(picture.rgba[i])));
  EXPECT_LE(largest, 1);
  target.Release();
  input.Release();
  instance.Close();
}

}  // namespace
