/*
 * Runs one effect instance inside a GL context that belongs to OBS. SetValues parks parameter
 * values under a lock, and the next Draw copies them into the effect. Both public draw calls end
 * in Draw, which starts the effect through Ready, then sets size, values and time before
 * rendering. Release has to run before destruction, while the context is current.
 */
#include "EngineRunner.h"

#include <obs-module.h>

#include "HostStateScope.h"
#include "PICT_PaneDrop.h"
#include "Platform.h"
#include "Scopes.h"

namespace obsfront {
namespace {

// Whether the current context is OpenGL 4.1 or later, asked through the core query
// that every version has.
bool HasGL41() {
  // A context that does not know these queries leaves both at 0 and raises an error, so the answer
  // is false. The loop below clears that error, which would otherwise surface in a later check.
  // Version 4.0 fails, 4.1 passes.
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  while (glGetError() != GL_NO_ERROR) {
  }
  return major > 4 || (major == 4 && minor >= 1);
}

}  // namespace

// With the host's clock, a frame depends on the time passed to Draw and not on when it is
// rendered.
EngineRunner::EngineRunner() : effect_(std::make_unique<PICT_PaneDrop>()) {
  effect_->SetClockSource(ffglqs::Effect::ClockSource::HostTime);
  effect_->ResetParams();
}

// Defined here because the header only forward-declares the effect, and unique_ptr needs the
// complete type to delete it.
EngineRunner::~EngineRunner() = default;

void EngineRunner::SetValues(std::vector<std::pair<int, float>> values) {
  std::lock_guard<std::mutex> lock(valuesLock_);
  values_ = std::move(values);
}

bool EngineRunner::DrawAtTime(GLuint input, int width, int height, double seconds) {
  return Draw(input, width, height, Timing::Seconds, seconds);
}

bool EngineRunner::DrawAtPhase(GLuint input, int width, int height, double phase) {
  return Draw(input, width, height, Timing::Phase, phase);
}

bool EngineRunner::Ready(int width, int height) {
  if (initialised_) return true;
  if (failed_) return false;
  // Assume failure until the end: every early return below then leaves the flag set, so later
  // frames neither retry nor log again until Release clears it.
  failed_ = true;
  if (!HasGL41()) {
    blog(LOG_WARNING, "[tesk-panedrop] OBS's GL context is older than OpenGL 4.1; "
                      "the picture passes unchanged");
    return false;
  }
  if (!platform::LoadGLEntryPoints()) {
    blog(LOG_WARNING, "[tesk-panedrop] cannot load the OpenGL entry points; "
                      "the picture passes unchanged");
    return false;
  }
  const FFGLViewportStruct viewport{0, 0, uint32_t(width), uint32_t(height)};
  HostStateScope scope;
  if (effect_->InitGL(viewport) != FF_SUCCESS) {
    blog(LOG_WARNING, "[tesk-panedrop] the effect cannot start in OBS's GL context; "
                      "the picture passes unchanged");
    return false;
  }
  failed_ = false;
  initialised_ = true;
  width_ = width;
  height_ = height;
  return true;
}

bool EngineRunner::Draw(GLuint input, int width, int height, Timing timing, double when) {
  // A missing texture or empty size is turned away before Ready, so it does not count as a failed
  // start. Ready records the starting size, so the first frame skips Resize.
  if (!input || width <= 0 || height <= 0 || !Ready(width, height)) return false;
  HostStateScope scope;
  if (width != width_ || height != height_) {
    effect_->Resize(FFGLViewportStruct{0, 0, uint32_t(width), uint32_t(height)});
    width_ = width;
    height_ = height;
  }
  {
    // The lock covers only the copy into the effect, so a thread calling SetValues does not wait
    // for rendering.
    std::lock_guard<std::mutex> lock(valuesLock_);
    for (const auto& [index, value] : values_) effect_->GetParam(uint32_t(index))->SetValue(value);
  }
  if (timing == Timing::Phase)
    effect_->SetCyclePhase(when);
  else
    effect_->SetTime(when);

  // OBS keeps SDR pictures in sRGB textures and its filters work on the stored values:
  // the engine reads them as they are. OBS samples through sampler objects and leaves its
  // textures' own filtering at GL's defaults; the engine samples the input with the
  // texture's own, linear as FFGL hosts give it.
  {
    // The settings stay with the texture after this block; only the binding is scoped.
    ffglex::Scoped2DTextureBinding bound(input);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  // Read before the effect runs, since it needs to know which framebuffer is the host's for its
  // final output.
  GLint framebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  // Picture size and allocated size are equal: the input has no padding.
  FFGLTextureStruct texture{uint32_t(width), uint32_t(height), uint32_t(width),
                            uint32_t(height), input};
  FFGLTextureStruct* inputs[] = {&texture};
  const ProcessOpenGLStruct frame{1, inputs, GLuint(framebuffer)};
  const bool drawn = effect_->ProcessOpenGL(frame) == FF_SUCCESS;
  ReportGLErrors();
  return drawn;
}

// Logs only the first error of this object's life, but empties the queue every time so that none
// is left for OBS's own checks. An error does not change Draw's result.
void EngineRunner::ReportGLErrors() {
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) return;
  if (!reportedGLError_)
    blog(LOG_WARNING, "[tesk-panedrop] GL error 0x%04x in a frame", unsigned(error));
  reportedGLError_ = true;
  while (glGetError() != GL_NO_ERROR) {
  }
}

// Calling this twice, or before any frame, makes no GL calls. Clearing both flags lets a later
// draw start the effect afresh.
void EngineRunner::Release() {
  if (initialised_) {
    HostStateScope scope;
    effect_->DeInitGL();
  }
  initialised_ = false;
  failed_ = false;
}

}  // namespace obsfront
