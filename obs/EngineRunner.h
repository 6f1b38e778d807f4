// The engine on OBS's own GL context: one effect instance, made at its first frame on
// OBS's graphics thread, drawing into whatever framebuffer OBS has bound. It checks the
// context once (OpenGL 4.1 or later, the entry points loaded); when the effect cannot run
// there, every draw answers false and the caller passes the picture through, after one
// line in OBS's log.
#pragma once

#include <GL/glew.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class PICT_PaneDrop;

namespace obsfront {

class EngineRunner {
 public:
  EngineRunner();
  ~EngineRunner();  // after Release
  EngineRunner(const EngineRunner&) = delete;
  EngineRunner& operator=(const EngineRunner&) = delete;

  // Values by parameter index, used from the next frame on; any thread.
  void SetValues(std::vector<std::pair<int, float>> values);

  // One frame over `input` (width x height, premultiplied, bottom row first) into the
  // bound framebuffer at the bound viewport, at host time `seconds` or at the cycle phase
  // `phase`; false when nothing was drawn. In OBS's graphics context.
  bool DrawAtTime(GLuint input, int width, int height, double seconds);
  bool DrawAtPhase(GLuint input, int width, int height, double phase);

  // Lets go of the effect's GL objects; in OBS's graphics context.
  void Release();

 private:
  enum class Timing { Seconds, Phase };
  bool Draw(GLuint input, int width, int height, Timing timing, double when);
  bool Ready(int width, int height);
  void ReportGLErrors();

  std::mutex valuesLock_;
  std::vector<std::pair<int, float>> values_;
  std::unique_ptr<PICT_PaneDrop> effect_;
  bool initialised_ = false;
  bool failed_ = false;
  bool reportedGLError_ = false;
  int width_ = 0, height_ = 0;
};

}  // namespace obsfront
