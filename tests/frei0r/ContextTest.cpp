// The filter's own GL context against what the client has.
//
// A client that renders with a context of its own current on the calling thread (Gem with
// GLX, other programs with EGL, desktop GL or GLES): after each update the client's
// context, display, draw and read surfaces and bound API are current again, the GL state
// it set is as it set it, and the frame is the one the filter renders with nothing
// current; also when the frame fails. The GLX cases need an X server (CTest runs this
// under xvfb-run).
//
// Which EGL display the filter renders on is chosen once per process, so those cases run
// frei0r-one-frame, a process each, with the environment of the case.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FilterLibrary.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

namespace frei0r::test {
namespace {

// What the client set in its own context, all away from the defaults.
struct ClientState {
  GLint drawFramebuffer = 0, readFramebuffer = 0, texture = 0, activeTexture = 0;
  std::array<GLint, 4> viewport{};
  std::array<GLfloat, 4> clearColour{};
  GLboolean blend = GL_FALSE, scissor = GL_FALSE;

  static ClientState Read() {
    ClientState state;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &state.drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &state.readFramebuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &state.activeTexture);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &state.texture);
    glGetIntegerv(GL_VIEWPORT, state.viewport.data());
    glGetFloatv(GL_COLOR_CLEAR_VALUE, state.clearColour.data());
    state.blend = glIsEnabled(GL_BLEND);
    state.scissor = glIsEnabled(GL_SCISSOR_TEST);
    return state;
  }
  bool operator==(const ClientState& o) const {
    return drawFramebuffer == o.drawFramebuffer && readFramebuffer == o.readFramebuffer &&
           texture == o.texture && activeTexture == o.activeTexture && viewport == o.viewport &&
           clearColour == o.clearColour && blend == o.blend && scissor == o.scissor;
  }
};

std::ostream& operator<<(std::ostream& out, const ClientState& s) {
  return out << "draw fb " << s.drawFramebuffer << ", read fb " << s.readFramebuffer
             << ", texture unit 0x" << std::hex << s.activeTexture << std::dec << " texture "
             << s.texture << ", viewport " << s.viewport[0] << " " << s.viewport[1] << " "
             << s.viewport[2] << " " << s.viewport[3] << ", clear " << s.clearColour[0] << " "
             << s.clearColour[1] << " " << s.clearColour[2] << " " << s.clearColour[3]
             << ", blend " << int(s.blend) << ", scissor " << int(s.scissor);
}

// Sets a state a client may have: its own framebuffers and texture bound, a texture unit
// other than the first, a viewport, a clear colour, blending and scissor on.
ClientState SetClientState() {
  GLuint framebuffers[2], texture;
  glGenFramebuffers(2, framebuffers);
  glGenTextures(1, &texture);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[0]);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[1]);
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_2D, texture);
  glViewport(3, 5, 7, 9);
  glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
  glEnable(GL_BLEND);
  glEnable(GL_SCISSOR_TEST);
  return ClientState::Read();
}

// A client's context with different draw and read surfaces, made current by the client.
class Client {
 public:
  virtual ~Client() = default;
  virtual void MakeCurrent() = 0;
  // Empty when the thread has exactly what MakeCurrent made current; else what differs.
  virtual std::string CurrentDiffers() const = 0;
  virtual void Release() = 0;
};

class EGLClient : public Client {
 public:
  explicit EGLClient(EGLenum api) : api_(api) {
    const auto platformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    display_ = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major, minor;
    if (!eglInitialize(display_, &major, &minor)) throw std::runtime_error("no EGL display");
    const EGLint es = api == EGL_OPENGL_ES_API;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                       es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(display_, configAttributes, &config, 1, &count) || count == 0)
      throw std::runtime_error("no EGL pbuffer configuration");
    const EGLint size[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    draw_ = eglCreatePbufferSurface(display_, config, size);
    read_ = eglCreatePbufferSurface(display_, config, size);
    eglBindAPI(api);
    const EGLint esVersion[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, es ? esVersion : nullptr);
    if (!draw_ || !read_ || !context_) throw std::runtime_error("no EGL client context");
  }
  ~EGLClient() override {
    Release();
    eglDestroyContext(display_, context_);
    eglDestroySurface(display_, draw_);
    eglDestroySurface(display_, read_);
  }
  void MakeCurrent() override {
    eglBindAPI(api_);
    if (!eglMakeCurrent(display_, draw_, read_, context_))
      throw std::runtime_error("the EGL client context cannot be made current");
  }
  std::string CurrentDiffers() const override {
    std::string differs;
    if (eglQueryAPI() != api_) differs += " bound API";
    if (eglGetCurrentContext() != context_) differs += " context";
    if (eglGetCurrentDisplay() != display_) differs += " display";
    if (eglGetCurrentSurface(EGL_DRAW) != draw_) differs += " draw surface";
    if (eglGetCurrentSurface(EGL_READ) != read_) differs += " read surface";
    return differs;
  }
  void Release() override { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

 private:
  EGLenum api_;
  EGLDisplay display_;
  EGLSurface draw_, read_;
  EGLContext context_;
};

// As Gem makes it: a compatibility context of GLX 1.3.
class GLXClient : public Client {
 public:
  GLXClient() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) throw std::runtime_error("no X server (run under xvfb-run)");
    const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display_, DefaultScreen(display_), attributes, &count);
    if (!configs || count == 0) throw std::runtime_error("no GLX pbuffer configuration");
    const int size[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
    draw_ = glXCreatePbuffer(display_, configs[0], size);
    read_ = glXCreatePbuffer(display_, configs[0], size);
    context_ = glXCreateNewContext(display_, configs[0], GLX_RGBA_TYPE, nullptr, True);
    XFree(configs);
    if (!context_) throw std::runtime_error("no GLX client context");
  }
  ~GLXClient() override {
    Release();
    glXDestroyContext(display_, context_);
    glXDestroyPbuffer(display_, draw_);
    glXDestroyPbuffer(display_, read_);
    XCloseDisplay(display_);
  }
  void MakeCurrent() override {
    if (!glXMakeContextCurrent(display_, draw_, read_, context_))
      throw std::runtime_error("the GLX client context cannot be made current");
  }
  std::string CurrentDiffers() const override {
    std::string differs;
    if (glXGetCurrentContext() != context_) differs += " context";
    if (glXGetCurrentDisplay() != display_) differs += " display";
    if (glXGetCurrentDrawable() != draw_) differs += " draw drawable";
    if (glXGetCurrentReadDrawable() != read_) differs += " read drawable";
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) differs += " (an EGL context is current)";
    return differs;
  }
  void Release() override { glXMakeContextCurrent(display_, None, None, nullptr); }

 private:
  Display* display_;
  GLXPbuffer draw_ = 0, read_ = 0;
  GLXContext context_ = nullptr;
};

enum class ClientKind { kEGLDesktop, kEGLES, kGLX };

std::unique_ptr<Client> MakeClient(ClientKind kind) {
  switch (kind) {
    case ClientKind::kEGLDesktop: return std::make_unique<EGLClient>(EGL_OPENGL_API);
    case ClientKind::kEGLES: return std::make_unique<EGLClient>(EGL_OPENGL_ES_API);
    case ClientKind::kGLX: return std::make_unique<GLXClient>();
  }
  return nullptr;
}

size_t PixelsDiffering(const Frame& a, const Frame& b) {
  size_t count = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) count += a.pixels[i] != b.pixels[i];
  return count;
}

Frame Picture(unsigned width, unsigned height) {
  Frame frame(width, height);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x)
      frame.pixels[size_t(y) * width + x] =
          Rgba(uint8_t(x * 255 / width), uint8_t(y * 255 / height), (x / 8 + y / 6) % 2 ? 220 : 40, 255);
  return frame;
}

class ClientContextTest : public ::testing::TestWithParam<ClientKind> {
 protected:
  Frame Render(f0r_instance_t instance, const Frame& input, double time) {
    Frame output(input.width, input.height, Rgba(1, 2, 3, 4));
    library_.update(instance, time, input.pixels.data(), output.pixels.data());
    return output;
  }
  FilterLibrary library_;
};

TEST_P(ClientContextTest, TheClientsContextAndStateComeBackAndTheFramesAreTheFilters) {
  const Frame input = Picture(64, 36);
  const double times[] = {0.0, 0.6};
  // Rendered with nothing current on the thread.
  std::vector<Frame> expected;
  f0r_instance_t alone = library_.construct(input.width, input.height);
  for (double time : times) expected.push_back(Render(alone, input, time));
  library_.destruct(alone);
  ASSERT_GT(PixelsDiffering(expected[1], input), 0u) << "the effect shows";

  std::unique_ptr<Client> client = MakeClient(GetParam());
  client->MakeCurrent();
  const ClientState state = SetClientState();
  f0r_instance_t instance = library_.construct(input.width, input.height);
  for (size_t i = 0; i < std::size(times); ++i) {
    const Frame output = Render(instance, input, times[i]);
    EXPECT_EQ(client->CurrentDiffers(), "") << "after frame " << i;
    EXPECT_EQ(ClientState::Read(), state) << "after frame " << i;
    EXPECT_EQ(PixelsDiffering(output, expected[i]), 0u) << "frame " << i;
  }
  library_.destruct(instance);  // tears the effect down in the filter's context
  EXPECT_EQ(client->CurrentDiffers(), "") << "after destruct";
  EXPECT_EQ(ClientState::Read(), state) << "after destruct";
  client->Release();
}

// Frames wider than any GL texture cannot be made: the picture passes unchanged, with one
// line, and the client has its context back.
TEST_P(ClientContextTest, AFrameThatFailsGivesTheClientItsContextBackToo) {
  const Frame input = Picture(20000, 2);
  std::unique_ptr<Client> client = MakeClient(GetParam());
  client->MakeCurrent();
  const ClientState state = SetClientState();
  ::testing::internal::CaptureStderr();
  f0r_instance_t instance = library_.construct(input.width, input.height);
  const Frame output = Render(instance, input, 0.0);
  library_.destruct(instance);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("cannot make 20000x2 frames in GL"), std::string::npos) << log;
  EXPECT_EQ(client->CurrentDiffers(), "");
  EXPECT_EQ(ClientState::Read(), state);
  EXPECT_EQ(PixelsDiffering(output, input), 0u);
  client->Release();
}

std::string ClientName(const ::testing::TestParamInfo<ClientKind>& info) {
  const char* names[] = {"EGLDesktopGL", "EGLGLES", "GLX"};
  return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Clients, ClientContextTest,
                         ::testing::Values(ClientKind::kEGLDesktop, ClientKind::kEGLES,
                                           ClientKind::kGLX),
                         ClientName);

// The devices EGL lists here, as the filter sees them: whether each is Mesa's software one.
std::vector<bool> SoftwareDevices() {
  const auto query = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  const auto describe =
      reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
  EGLint count = 0;
  if (!query || !describe || !query(0, nullptr, &count)) return {};
  std::vector<EGLDeviceEXT> devices(static_cast<size_t>(count));
  query(count, devices.data(), &count);
  std::vector<bool> software;
  for (EGLDeviceEXT device : devices) {
    const char* extensions = describe(device, EGL_EXTENSIONS);
    software.push_back(extensions && std::string(" ") .append(extensions).append(" ")
                                         .find(" EGL_MESA_device_software ") != std::string::npos);
  }
  return software;
}

struct OneFrameRun {
  std::vector<std::string> lines;  // the filter's lines on standard error
  long changed = -1;               // pixels the effect changed
};

// frei0r-one-frame in a process of its own, with `environment` added.
OneFrameRun OneFrame(const std::string& environment) {
  const std::string log = std::string(TEST_OUTPUT_DIR) + "/one-frame.log";
  const std::string command = "env -u FX_PERF -u TESK_PANEDROP_EGL_DEVICE " + environment +
                              " '" FREI0R_ONE_FRAME "' 2>'" + log + "'";
  OneFrameRun run;
  // The count is the last line: Mesa may write its own notices to standard output first
  // (an extension override that cannot take, in the capped 4.1 run).
  if (FILE* pipe = popen(command.c_str(), "r")) {
    for (char line[256]; std::fgets(line, sizeof line, pipe);)
      if (std::sscanf(line, "%ld", &run.changed) != 1) run.changed = -1;
    pclose(pipe);
  }
  FILE* file = std::fopen(log.c_str(), "r");
  for (char line[1024]; file && std::fgets(line, sizeof line, file);) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.rfind("tesk_panedrop:", 0) == 0) run.lines.push_back(text);
  }
  if (file) std::fclose(file);
  return run;
}

// Mesa lists its software renderer as an EGL device, so the device path is taken here
// too: the line FX_PERF asks for names it. The filter takes the device the variable
// numbers; a number EGL does not list gets one line and the choice made without it; and
// without FX_PERF the filter says nothing when it can use what it chose.
TEST(DeviceChoiceTest, TheFilterRendersOnTheDeviceItChoseAndSaysWhich) {
  const std::vector<bool> software = SoftwareDevices();
  ASSERT_FALSE(software.empty()) << "EGL lists no device here";
  int automatic = 0;  // the first GPU, else the first device
  for (size_t i = software.size(); i-- > 0;)
    if (!software[i]) automatic = int(i);
  const auto device = [&](int i) {
    return "on EGL device " + std::to_string(i) + " (" + (software[size_t(i)] ? "software" : "");
  };
  const int last = int(software.size()) - 1;
  const std::string beyond = std::to_string(software.size());
  const struct {
    std::string environment;
    std::vector<std::string> lines;  // the start of each line, or a part of it
  } cases[] = {
      {"FX_PERF=1", {device(automatic)}},
      {"FX_PERF=1 TESK_PANEDROP_EGL_DEVICE=" + std::to_string(last), {device(last)}},
      {"FX_PERF=1 TESK_PANEDROP_EGL_DEVICE=" + beyond,
       {"TESK_PANEDROP_EGL_DEVICE=" + beyond + " numbers no EGL device", device(automatic)}},
      {"TESK_PANEDROP_EGL_DEVICE=" + beyond, {"TESK_PANEDROP_EGL_DEVICE=" + beyond + " numbers"}},
      {"TESK_PANEDROP_EGL_DEVICE=junk", {"TESK_PANEDROP_EGL_DEVICE=junk numbers no EGL device"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const OneFrameRun run = OneFrame(c.environment);
    std::ostringstream said;
    for (const std::string& line : run.lines) said << "\n  " << line;
    EXPECT_GT(run.changed, 0) << c.environment << ": the effect did not render" << said.str();
    ASSERT_EQ(run.lines.size(), c.lines.size()) << c.environment << said.str();
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_NE(run.lines[i].find(c.lines[i]), std::string::npos) << c.environment << said.str();
  }
  // The renderer line names what rendered.
  const OneFrameRun run = OneFrame("FX_PERF=1");
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_EQ(run.lines[0].rfind("tesk_panedrop: renders with ", 0), 0u) << run.lines[0];
  EXPECT_NE(run.lines[0].find(", OpenGL 4."), std::string::npos) << run.lines[0];
}

}  // namespace
}  // namespace frei0r::test
