/*
 * Times the stages of a frame with GL elapsed-time queries and averages them over the process.
 * Begin ends the open stage and starts the next, Collect reads the frame's results back, and
 * AddFrame sums them and prints a line after every 30th frame.
 */
#include "PassTimer.h"

#include "Platform.h"

namespace diag {
namespace {

// Read once, while the library loads.
PassTimer processTimer(platform::GetEnv("FX_PASS_TIMES").has_value(), stderr);

}  // namespace

PassTimer& PassTimer::Process() { return processTimer; }

void PassTimer::AddFrame(const std::array<double, kStageCount>& milliseconds) {
  for (int stage = 0; stage < kStageCount; ++stage) sums_[stage] += milliseconds[stage];
  if (++frames_ % kFramesPerLine != 0) return;
  // The divisor is the number of frames, not of runs: a stage that took 2 ms in 15 of the 30
  // frames shows as 1 ms.
  const auto average = [&](Stage stage) { return sums_[stage] / kFramesPerLine; };
  std::fprintf(out_,
               "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f blit %.3f "
               "debris %.3f\n",
               average(kStab), average(kFields), average(kHist), average(kPre), average(kState),
               average(kMain), average(kBlit), average(kDebris));
  std::fflush(out_);
  sums_.fill(0.0);
}

void StageTimer::Begin(Stage stage) {
  if (!queries_[stage]) queries_[stage].Create();
  // GL allows one active GL_TIME_ELAPSED query at a time, so the open one must end first.
  if (open_ >= 0) glEndQuery(GL_TIME_ELAPSED);
  glBeginQuery(GL_TIME_ELAPSED, queries_[stage].Name());
  pending_[stage] = true;
  open_ = stage;
}

void StageTimer::Collect() {
  if (open_ >= 0) glEndQuery(GL_TIME_ELAPSED);
  open_ = -1;
  std::array<double, kStageCount> milliseconds{};
  for (int stage = 0; stage < kStageCount; ++stage) {
    // A stage not marked in this frame counts as 0 ms; asking its query would give an old result
    // or an error.
    if (!pending_[stage]) continue;
    GLuint64 nanoseconds = 0;
    glGetQueryObjectui64v(queries_[stage].Name(), GL_QUERY_RESULT, &nanoseconds);
    milliseconds[stage] = double(nanoseconds) / 1e6;
    pending_[stage] = false;
  }
  timer_.AddFrame(milliseconds);
}

void StageTimer::Release() {
  for (ffglex::Query& query : queries_) query.Release();
}

}  // namespace diag
