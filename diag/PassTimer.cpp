#include "PassTimer.h"

#include "Platform.h"

namespace diag {
namespace {

// Read once, while the library loads.
PassTimer processTimer(platform::GetEnv("FX_PASS_TIMES").has_value(), stderr);

}  // namespace

PassTimer& PassTimer::Process() { return processTimer; }

void PassTimer::Begin(Stage stage) {
  // The queries serve the whole process and are never deleted.
  if (!created_) {
    glGenQueries(kStageCount, queries_.data());
    created_ = true;
  }
  if (open_ >= 0) glEndQuery(GL_TIME_ELAPSED);
  glBeginQuery(GL_TIME_ELAPSED, queries_[stage]);
  pending_[stage] = true;
  open_ = stage;
}

void PassTimer::Collect() {
  if (open_ >= 0) glEndQuery(GL_TIME_ELAPSED);
  open_ = -1;
  for (int stage = 0; stage < kStageCount; ++stage) {
    if (!pending_[stage]) continue;
    GLuint64 nanoseconds = 0;
    glGetQueryObjectui64v(queries_[stage], GL_QUERY_RESULT, &nanoseconds);
    sums_[stage] += double(nanoseconds) / 1e6;
    pending_[stage] = false;
  }
  if (++frames_ % kFramesPerLine != 0) return;
  const auto average = [&](Stage stage) { return sums_[stage] / kFramesPerLine; };
  std::fprintf(out_,
               "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f blit %.3f "
               "debris %.3f\n",
               average(kStab), average(kFields), average(kHist), average(kPre), average(kState),
               average(kMain), average(kBlit), average(kDebris));
  std::fflush(out_);
  sums_.fill(0.0);
}

}  // namespace diag
