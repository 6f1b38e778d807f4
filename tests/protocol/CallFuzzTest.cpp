// Seeded random sequences of plugMain calls, the way no host should but some do: every
// function code and unknown ones, live, deleted, foreign and null instances, parameter
// indices and values out of range, odd records, odd textures and viewports, host times that
// jump, and initialisation at any moment; in two GL contexts without sharing, switched now
// and then, and with none current at times. After every call made in a context the context
// check must hold there, and the process must go on.
//
// FX_FUZZ_SEED=N replays one seed; FX_FUZZ_CALLS=N sets the calls per seed (longer runs).
#include <GL/glew.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ProtocolSupport.h"

using namespace protocol_test;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

uint32_t EnvNumber(const char* name, uint32_t fallback) {
  const char* text = std::getenv(name);
  return text ? uint32_t(std::strtoul(text, nullptr, 10)) : fallback;
}

// The host side of one sequence: its contexts, their textures and framebuffers, and the
// instances it holds (made in either context).
class Fuzzer {
 public:
  explicit Fuzzer(uint32_t seed)
      : random_(seed),
        plugin_(LoadChecked(LIBRARY_PATH(TESK_PANEDROP_PATH))),
        second_(host::GLContext::Create()),
        sides_{{&MainContext(), {}, {}, {}}, {second_.get(), {}, {}, {}}} {
    for (HostSide& side : sides_) {
      side.context->MakeCurrent();
      side.good.Upload(Gradient({40, 24}), 3);
      side.tiny.Upload(Gradient({2, 2}));
      side.targets.resize(2);
      side.targets[0].Resize({64, 36});
      side.targets[1].Resize({7, 300});
      glClearColor(0.2f, 0.4f, 0.6f, 0.8f);  // a host's own clear colour, to be kept
    }
    side_ = &sides_[0];
    side_->context->MakeCurrent();
  }

  ~Fuzzer() {
    // Instances are deleted wherever the sequence ended, as a host closing down might.
    for (void* instance : live_) plugin_->Library().Call(FF_DEINSTANTIATE_GL, Number(0), instance);
    for (HostSide& side : sides_) {
      side.context->MakeCurrent();
      side.good.Release();
      side.tiny.Release();
      for (auto& target : side.targets) target.Release();
      glClearColor(0.f, 0.f, 0.f, 0.f);
    }
    MainContext();
  }

  // One random call; `what` describes it, for the failure message, before it is made.
  void Step(std::string& what) {
    if (OneIn(50)) return SwitchContext(what);
    const uint32_t code = PickCode();
    what = host::FunctionName(code);
    FFMixed input = Number(0);
    void* instance = nullptr;
    Records& r = records_;
    r = Records{};
    switch (code) {
      case FF_INSTANTIATE_GL:
        if (live_.size() >= 4) return Close(what);
        r.viewport = Viewport();
        input = Pointer(OneIn(12) ? nullptr : &r.viewport);
        break;
      case FF_DEINSTANTIATE_GL:
        instance = Instance();
        break;
      case FF_RESIZE:
        r.viewport = Viewport();
        input = Pointer(OneIn(12) ? nullptr : &r.viewport);
        instance = Instance();
        break;
      case FF_PROCESS_OPENGL:
        return Process(what);
      case FF_SET_PARAMETER:
        r.set = {Index(), {}};
        r.set.NewParameterValue = FloatValue();
        input = Pointer(OneIn(12) ? nullptr : &r.set);
        instance = Instance();
        break;
      case FF_SET_TIME:
        r.time = Time();
        input = Pointer(OneIn(12) ? nullptr : &r.time);
        instance = Instance();
        break;
      case FF_SET_BEATINFO:
        r.beat = {FloatValue().UIntValue % 2 ? 120.f : Odd(), Odd()};
        input = Pointer(OneIn(12) ? nullptr : &r.beat);
        instance = Instance();
        break;
      case FF_SET_HOSTINFO:
        r.host = {OneIn(2) ? nullptr : "fuzz", OneIn(2) ? nullptr : "0"};
        input = Pointer(OneIn(6) ? nullptr : &r.host);
        instance = Instance();
        break;
      case FF_GET_PARAMETER_ELEMENT_NAME:
      case FF_GET_PARAMETER_ELEMENT_VALUE:
      case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS + 1:  // FF_GET_FILE_PARAMETER_EXTENSION
      case FF_GET_SEPARATOR_ELEMENT_INDEX:
        r.element = {Index(), uint32_t(random_() % 16)};
        input = Pointer(OneIn(8) ? nullptr : &r.element);
        break;
      case FF_SET_PARAMETER_ELEMENT_VALUE:
        r.setElement = {Index(), uint32_t(random_() % 16), FloatValue()};
        input = Pointer(OneIn(8) ? nullptr : &r.setElement);
        instance = Instance();
        break;
      case FF_GET_RANGE:
        r.range = {Index(), {}};
        input = Pointer(OneIn(8) ? nullptr : &r.range);
        break;
      case FF_GET_THUMBNAIL:
        r.thumbnail = {8, 8, r.text};
        input = Pointer(OneIn(4) ? nullptr : &r.thumbnail);
        break;
      case FF_GET_PARAMETER_EVENTS:
        r.events = {0, nullptr};
        input = Pointer(OneIn(4) ? nullptr : &r.events);
        instance = Instance();
        break;
      case FF_GET_PARAM_GROUP:
      case FF_GET_PARAM_DISPLAY_NAME:
        r.group = {Index(), OneIn(6) ? nullptr : r.text, uint32_t(random_() % sizeof r.text)};
        input = Pointer(OneIn(8) ? nullptr : &r.group);
        break;
      default:  // codes that take a number, or none, or that are retired or unknown
        input = Number(Index());
        instance = Instance();
        break;
    }
    what += " input " + std::to_string(input.UIntValue) + (instance ? " on an instance" : "");
    const FFMixed answer = Call(code, input, instance);
    if (code == FF_INSTANTIATE_GL && answer.UIntValue != FF_FAIL && answer.PointerValue)
      live_.push_back(answer.PointerValue);
    if (code == FF_DEINSTANTIATE_GL) Forget(instance);
  }

 private:
  // What the host has made in one of its contexts.
  struct HostSide {
    const host::GLContext* context;
    host::InputTexture good, tiny;
    std::vector<host::HostFramebuffer> targets;
  };

  // Another context, or now and then none, becomes current.
  void SwitchContext(std::string& what) {
    if (OneIn(6)) {
      host::GLContext::ReleaseCurrent();
      side_ = nullptr;
      what = "no context made current";
      return;
    }
    const size_t index = random_() % std::size(sides_);
    side_ = &sides_[index];
    side_->context->MakeCurrent();
    what = index == 0 ? "the first context made current" : "the second context made current";
  }

  // plugMain, with the context check when a context is current.
  FFMixed Call(uint32_t code, FFMixed input, void* instance) {
    return side_ ? plugin_->Call(code, input, instance)
                 : plugin_->Library().Call(code, input, instance);
  }

  // Records the calls point at; they stay valid for the call.
  struct Records {
    FFGLViewportStruct viewport{};
    SetParameterStruct set{};
    double time = 0;
    SetBeatinfoStruct beat{};
    SetHostinfoStruct host{};
    GetParameterElementNameStruct element{};
    SetParameterElementValueStruct setElement{};
    GetRangeStruct range{};
    GetThumbnailStruct thumbnail{};
    GetParamEventsStruct events{};
    GetParamGroupStruct group{};
    char text[256] = {};
  };

  bool OneIn(uint32_t n) { return random_() % n == 0; }

  uint32_t PickCode() {
    // Frames, parameters and time are what hosts send most; everything else now and then.
    if (live_.empty() && OneIn(2)) return FF_INSTANTIATE_GL;
    const uint32_t roll = random_() % 100;
    if (roll < 35) return FF_PROCESS_OPENGL;
    if (roll < 45) return FF_SET_PARAMETER;
    if (roll < 50) return FF_SET_TIME;
    if (roll < 53) return FF_SET_BEATINFO;
    if (roll < 57) return FF_RESIZE;
    if (roll < 61) return FF_INSTANTIATE_GL;
    if (roll < 63) return FF_DEINSTANTIATE_GL;
    if (roll < 65) return OneIn(2) ? FF_INITIALISE_V2 : FF_DEINITIALISE;
    if (roll < 92) return random_() % 52;  // every code of the protocol, retired ones too
    return OneIn(2) ? 52 + random_() % 1000 : 0xFFFFFFFFu;  // unknown
  }

  uint32_t Index() {
    switch (random_() % 6) {
      case 0: return 0xFFFFFFFFu;
      case 1: return 30 + random_() % 100;  // past the last parameter
      default: return random_() % 30;
    }
  }

  float Odd() {
    static const float kValues[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, -1.f, 0.f, 0.5f, 1.f, 3.f, 11.f};
    return OneIn(3) ? float(random_() % 1000) / 250.f : kValues[random_() % std::size(kValues)];
  }

  FFMixed FloatValue() {
    const float value = Odd();
    FFMixed mixed{};
    std::memcpy(&mixed.UIntValue, &value, sizeof value);
    return mixed;
  }

  double Time() {
    switch (random_() % 8) {
      case 0: return std::numeric_limits<double>::quiet_NaN();
      case 1: return -5.0;
      case 2: return clock_ = clock_ - 3.0;  // back
      case 3: return clock_ = clock_ + 1e6;   // far ahead
      default: return clock_ = clock_ + 1.0 / 60.0;
    }
  }

  FFGLViewportStruct Viewport() {
    static const FFGLViewportStruct kOdd[] = {
        {0, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 1, 100000}, {0, 0, 100000, 1},
        {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}, {5, 7, 64, 36}, {0, 0, 4096, 2160}};
    if (OneIn(3)) return kOdd[random_() % std::size(kOdd)];
    return {0, 0, 1 + uint32_t(random_() % 200), 1 + uint32_t(random_() % 200)};
  }

  // A live instance mostly; sometimes a deleted, a foreign or no instance.
  void* Instance() {
    switch (random_() % 20) {
      case 0: return nullptr;
      case 1: return &foreign_;
      case 2: return dead_.empty() ? nullptr : dead_[random_() % dead_.size()];
      default: return live_.empty() ? nullptr : live_[random_() % live_.size()];
    }
  }

  void Forget(void* instance) {
    for (size_t i = 0; i < live_.size(); ++i)
      if (live_[i] == instance) {
        dead_.push_back(instance);
        live_.erase(live_.begin() + long(i));
        return;
      }
  }

  void Close(std::string& what) {
    what += " (too many instances: one deleted instead)";
    void* instance = live_[random_() % live_.size()];
    Call(FF_DEINSTANTIATE_GL, Number(0), instance);
    Forget(instance);
  }

  FFGLTextureStruct Texture() {
    FFGLTextureStruct good = side_->good.Record();
    switch (random_() % 11) {
      case 0: return {40, 24, 43, 27, OneIn(2) ? 0u : 987654u};  // none, never made
      case 1: return {40, 24, 43, 27, DeletedTexture()};
      case 2: return {0, 0, 43, 27, good.Handle};            // no visible picture
      case 3: return {40, 24, 0, 0, good.Handle};            // no allocated size
      case 4: return {400, 240, 43, 27, good.Handle};        // allocated smaller than visible
      case 5: return side_->tiny.Record();                         // two by two
      case 6: return {1, 1, 2, 2, side_->tiny.Record().Handle};  // one pixel
      case 7: {  // sizes no texture can have
        const uint32_t huge = OneIn(2) ? 0xFFFFFFFFu : 0x80000000u + uint32_t(random_() % 99);
        return {OneIn(2) ? huge : 40u, OneIn(2) ? huge : 24u, huge, huge, good.Handle};
      }
      default: return good;
    }
  }

  // A name that was a texture and is free now (GL hands freed names out again later).
  GLuint DeletedTexture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &name);
    return name;
  }

  void Process(std::string& what) {
    // With no context current the host can only hand over a name it had before.
    FFGLTextureStruct texture = side_ ? Texture() : FFGLTextureStruct{40, 24, 43, 27, 1};
    FFGLTextureStruct* inputs[] = {OneIn(20) ? nullptr : &texture};
    ProcessOpenGLStruct frame{OneIn(20) ? 0u : 1u, OneIn(30) ? nullptr : inputs, 0};
    void* instance = Instance();
    const bool unbound = !side_ || OneIn(20);
    host::HostFramebuffer* target =
        side_ ? &side_->targets[random_() % side_->targets.size()] : nullptr;
    frame.HostFBO = unbound ? 0 : target->Name();
    what += " texture " + std::to_string(texture.Width) + "x" + std::to_string(texture.Height) +
            " in " + std::to_string(texture.HardwareWidth) + "x" +
            std::to_string(texture.HardwareHeight) + " handle " + std::to_string(texture.Handle);
    if (unbound) {
      what += ", no framebuffer";
      Call(FF_PROCESS_OPENGL, Pointer(OneIn(10) ? nullptr : &frame), instance);
      return;
    }
    host::FramebufferScope bound(*target);
    const host::Size size = target->Dimensions();
    const uint32_t w = OneIn(5) ? 1 : 1 + random_() % size.width;
    const uint32_t h = OneIn(5) ? 1 : 1 + random_() % size.height;
    glViewport(GLint(random_() % (size.width - w + 1)), GLint(random_() % (size.height - h + 1)),
               GLsizei(w), GLsizei(h));
    what += ", viewport " + std::to_string(w) + "x" + std::to_string(h);
    Call(FF_PROCESS_OPENGL, Pointer(OneIn(10) ? nullptr : &frame), instance);
  }

  std::mt19937 random_;
  std::unique_ptr<host::Plugin> plugin_;
  std::unique_ptr<host::GLContext> second_;
  HostSide sides_[2];
  HostSide* side_ = nullptr;  // of the current context; null when none is current
  std::vector<void*> live_, dead_;
  int foreign_ = 0;
  double clock_ = 0.0;
  Records records_;
};

}  // namespace

TEST(CallFuzz, RandomCallSequencesKeepTheContextAndTheProcessSound) {
  const uint32_t calls = EnvNumber("FX_FUZZ_CALLS", 800);
  std::vector<uint32_t> seeds = {1, 2, 3, 4};
  if (std::getenv("FX_FUZZ_SEED")) seeds = {EnvNumber("FX_FUZZ_SEED", 1)};
  for (uint32_t seed : seeds) {
    Fuzzer fuzzer(seed);
    std::string what;
    for (uint32_t call = 0; call < calls; ++call) {
      try {
        fuzzer.Step(what);
      } catch (const std::exception& error) {
        FAIL() << "seed " << seed << " (replay with FX_FUZZ_SEED=" << seed << "), call " << call
               << ", " << what << ": " << error.what();
      }
    }
  }
}
