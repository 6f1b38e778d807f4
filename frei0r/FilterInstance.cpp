/*
 * Runs the effect on one client frame per Update, and copies the frame through when the context,
 * the effect's set-up or its drawing fails. Update works out time and row length, takes the
 * process-wide lock, makes the context current for the rest of the call, has Ready build the
 * effect if needed and hands over to Render. SetParameter only stores values; Render passes them
 * to the effect, so a change takes hold at the next rendered frame.
 */
#include "FilterInstance.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "ParameterMap.h"
#include "PaneDropFilter.h"
#include "Platform.h"
#include "Scopes.h"

namespace frei0r {
namespace {

std::mutex& EngineLock() {
  static std::mutex lock;
  return lock;
}

// Once per process, at the first time the client gives that cannot be used.
void ReportUnusableTime(bool ffmpeg) {
  static std::atomic<bool> reported{false};
  if (reported.exchange(true)) return;
  platform::LogLine(
      ffmpeg ? "tesk_panedrop: ffmpeg gave no timestamp (it drops it at widths that are not a "
               "multiple of 64 pixels), so the effect moves on 1/30 s per frame, not with the "
               "video; for the video's own time pad the width (pad=ceil(iw/64)*64:ih, crop "
               "back after the filter) or render with ffgl-render, see \"Video files in "
               "ffmpeg\" in the project's docs/frei0r.md"
             : "tesk_panedrop: the client gave a frame without a usable time; the effect "
               "moves on 1/30 s per frame there");
}

// With FX_PERF set, once per process at the first frame made: the renderer and where.
void ReportRenderer(const HeadlessContext& context) {
  static std::atomic<bool> reported{false};
  // The variable is tested first, so the flag is not used up while it is unset.
  if (!platform::GetEnv("FX_PERF") || reported.exchange(true)) return;
  const auto text = [](GLenum name) {
    const GLubyte* value = glGetString(name);
    return value ? reinterpret_cast<const char*>(value) : "unknown";
  };
  platform::LogLine(std::string("tesk_panedrop: renders with ") + text(GL_RENDERER) +
                    ", OpenGL " + text(GL_VERSION) + ", on " + context.Where());
}

}  // namespace

FilterInstance::FilterInstance(unsigned width, unsigned height)
    : width_(int(width)), height_(int(height)) {
  const ParameterMap& map = ParameterMap::Effect();
  values_ = std::make_unique<std::atomic<double>[]>(size_t(map.Count()));
  for (int i = 0; i < map.Count(); ++i) values_[size_t(i)] = map.At(i)->defaultValue;
}

FilterInstance::~FilterInstance() {
  if (!context_) return;
  std::lock_guard<std::mutex> lock(EngineLock());
  {
    // The inner block puts the client's context back before the filter's own is destroyed below.
    // GL objects can be released only while their context is current, hence the check.
    HeadlessContext::Current current(*context_);
    if (current.Made()) {
      if (effect_) effect_->DeInitGL();
      transfer_.Release();
    }
  }
  effect_.reset();
  context_.reset();
}

void FilterInstance::SetParameter(int index, double value) {
  const std::optional<double> usable = UsableClientValue(value);
  // The index is checked against the map, whose count is also the size of values_, so an unknown
  // index never reaches the array.
  if (ParameterMap::Effect().At(index) && usable) values_[size_t(index)] = *usable;
}

double FilterInstance::GetParameter(int index) const {
  return ParameterMap::Effect().At(index) ? values_[size_t(index)].load() : 0.0;
}

void FilterInstance::Update(double clientTime, const ClientCaller& caller, const uint32_t* in,
                            uint32_t* out) {
  if (!in || !out) return;
  // The clock moves before any early return below, so frames that pass unchanged still advance it.
  const double hostTime = clock_.Next(clientTime, SecondsPerUnit(caller));
  if (!clock_.LastWasUsable()) ReportUnusableTime(caller.ffmpeg);
  const int rowLength = RowLength(caller, width_);
  std::lock_guard<std::mutex> lock(EngineLock());
  // Set before the attempt, so a failed creation is not repeated, or logged again, at each frame.
  if (!tried_) {
    tried_ = true;
    context_ = HeadlessContext::Create();
  }
  if (!context_) return PassUnchanged(rowLength, in, out);
  HeadlessContext::Current current(*context_);
  if (!current.Made()) {
    // Unlike a failed creation, this is tried anew at every frame, since the client's thread or
    // context may differ; only the log line is limited to one.
    if (!reportedNotCurrent_)
      platform::LogLine(std::string("tesk_panedrop: ") + current.Failure() +
                        "; frames pass unchanged");
    reportedNotCurrent_ = true;
    return PassUnchanged(rowLength, in, out);
  }
  ReportRenderer(*context_);
  if (!Ready()) return PassUnchanged(rowLength, in, out);
  Render(hostTime, rowLength, in, out);
}

bool FilterInstance::Ready() {
  if (effect_) return true;
  if (setUpFailed_) return false;
  std::unique_ptr<ffglqs::Effect> effect = MakeEffect();
  effect->ResetParams();
  const FFGLViewportStruct viewport{0, 0, uint32_t(width_), uint32_t(height_)};
  if (!transfer_.Create(width_, height_)) {
    platform::LogLine("tesk_panedrop: cannot make " + std::to_string(width_) + "x" +
                      std::to_string(height_) + " frames in GL; frames pass unchanged");
  } else if (effect->InitGL(viewport) != FF_SUCCESS) {
    // Clean-up happens here while the context is still current; the local effect object itself
    // goes when the function returns.
    effect->DeInitGL();
    transfer_.Release();
    platform::LogLine("tesk_panedrop: the effect cannot start in GL; frames pass unchanged");
  } else {
    effect_ = std::move(effect);
    return true;
  }
  setUpFailed_ = true;
  return false;
}

void FilterInstance::Render(double hostTime, int rowLength, const uint32_t* in, uint32_t* out) {
  SendParameters();
  effect_->SetTime(hostTime);
  transfer_.Upload(in, rowLength);
  FFGLTextureStruct input = transfer_.Input();
  FFGLTextureStruct* inputs[] = {&input};
  const ProcessOpenGLStruct frame{1, inputs, transfer_.OutputFramebuffer()};
  transfer_.ClearOutput();
  FFResult result;
  {
    // The effect draws with the output framebuffer and full-frame viewport bound; both scopes end
    // before Read, which binds its own targets.
    ffglex::ScopedFBOBinding bound(transfer_.OutputFramebuffer());
    ffglex::ScopedViewport viewport(0, 0, width_, height_);
    result = effect_->ProcessOpenGL(frame);
  }
  if (result == FF_SUCCESS)
    transfer_.Read(out, rowLength);
  else
    PassUnchanged(rowLength, in, out);
  ReportGLErrors();
}

void FilterInstance::SendParameters() {
  const ParameterMap& map = ParameterMap::Effect();
  // One index serves the map, the stored values and the effect, so the effect must number its
  // parameters in the map's order.
  for (int i = 0; i < map.Count(); ++i)
    effect_->GetParam(uint32_t(i))->SetValue(map.At(i)->EffectValue(values_[size_t(i)]));
}

void FilterInstance::ReportGLErrors() {
  GLenum error = glGetError();
  if (error == GL_NO_ERROR) return;
  if (!reportedGLError_) {
    char text[80];
    std::snprintf(text, sizeof text, "tesk_panedrop: GL error 0x%04x in a frame", error);
    platform::LogLine(text);
    reportedGLError_ = true;
  }
  // GL may hold several error flags and returns one per call. Draining them keeps this frame's
  // errors from being found again after the next.
  while (glGetError() != GL_NO_ERROR) {
  }
}

void FilterInstance::PassUnchanged(int rowLength, const uint32_t* in, uint32_t* out) const {
  // A client working in place already has its result.
  if (in == out) return;
  for (size_t row = 0; row < size_t(height_); ++row) {
    // Rows start rowLength pixels apart but only width_ are copied: at width 100 and row length
    // 112, row 2 starts at pixel 224 and the 12 pixels after each row stay untouched.
    const uint32_t* from = in + row * size_t(rowLength);
    std::copy(from, from + width_, out + row * size_t(rowLength));
  }
}

}  // namespace frei0r
