// Cost of each analysis pass, as copy-equivalents: its CPU time (the process's, the
// software renderer's threads included), GPU finished after each, against a plain
// full-screen copy of the input size in the same run. The fields are 480 texels across
// at any input size; the stab stage works at the input's size. Input: the moving scene,
// and the keyed figure for the person-scope mask and the motion history.
//
//   field_bench [WIDTH HEIGHT [FRAMES]]   (default 1920 1080 30)
#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "AnalysisParams.h"
#include "CopyPass.h"
#include "FieldSet.h"
#include "GLContext.h"
#include "HostTextures.h"
#include "MaskPass.h"
#include "MotionPass.h"
#include "Patterns.h"
#include "PhysicsPass.h"
#include "ScreenQuad.h"
#include "SizeRules.h"
#include "StabStage.h"

namespace {

// Only the difference of two readings means anything. The clock adds up the time of all threads,
// so a pass spread over several cores can cost more milliseconds here than pass on the wall clock.
double CpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return (double(now.tv_sec) + double(now.tv_nsec) * 1e-9) * 1000.0;
}

// The median CPU time of `frames` runs of `step(frame)` after three unmeasured ones.
double MedianCpu(int frames, const std::function<void(int)>& step) {
  // Never empty at the lookup below as long as `frames` is at least 1, which main ensures by
  // clamping.
  std::vector<double> times;
  for (int i = 0; i < frames + 3; ++i) {
    // Drains work still queued from the run before, which would otherwise be charged to this step;
    // the second glFinish makes the step's own queued work count.
    glFinish();
    const double start = CpuMilliseconds();
    // The index keeps counting through the warm-up, so steps that pick their input by i % 2
    // alternate without a break when timing begins.
    step(i);
    glFinish();
    if (i >= 3) times.push_back(CpuMilliseconds() - start);
  }
  std::sort(times.begin(), times.end());
  // With an even count this is the upper of the two middle values: 30 runs give index 15, the 16th
  // smallest.
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // A width without a height is ignored and both defaults apply. Text that is no number becomes 0
  // and ends in the usage message.
  const int width = argc > 2 ? std::atoi(argv[1]) : 1920;
  const int height = argc > 2 ? std::atoi(argv[2]) : 1080;
  const int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 30;
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "usage: field_bench [WIDTH HEIGHT [FRAMES]]\n");
    return 2;
  }
  const auto context = host::GLContext::Create();
  context->MakeCurrent();
  // Lets GLEW load entry points the driver does not list as extensions, as in a core profile;
  // glGetError then drops an error glewInit may leave behind.
  glewExperimental = GL_TRUE;
  glewInit();
  glGetError();

  // The casts come after the check above, since a negative size would wrap to a huge unsigned one.
  const host::Size size{uint32_t(width), uint32_t(height)};
  const double interval = 1.0 / 30.0;
  // Two inputs each, a frame apart, in turns, so that every history sees motion.
  host::InputTexture scene[2], figure[2];
  for (int i = 0; i < 2; ++i) {
    scene[i].Upload(host::Premultiplied(host::SceneFrame(size, 1.0 + i * interval)));
    figure[i].Upload(host::Premultiplied(host::FigureFrame(size, 1.0 + i * interval)));
  }
  host::HostFramebuffer copyTarget;
  copyTarget.Resize(size);
  host::CopyPass copy;
  copy.Create();

  ffglex::FFGLScreenQuad quad;
  quad.Initialise();
  fx::FieldSet fields;
  fx::MaskPass mask;
  fx::MotionPass motion;
  fx::PhysicsPass physics;
  fx::InertiaPass inertia;
  fx::StabStage stab;
  // The && chain stops at the first failure, and the fields are only allocated once every pass has
  // compiled.
  if (!(mask.CompileSampling() && mask.CompileBlur() && mask.CompileSmoothing() && motion.Compile() &&
        physics.Compile() && inertia.Compile() && stab.Compile()) ||
      fields.Ensure(fx::FieldSize(width, height), true, true) == fx::FieldSet::Result::Failed) {
    std::fprintf(stderr, "field_bench: the passes do not build\n");
    return 1;
  }

  const float amin = fx::EdgeSmoothingWeight(0.8f, float(interval));
  auto maskInputs = [&](const host::InputTexture& input, int mode) {
    fx::MaskPass::Inputs in;
    in.input = input.Name();
    in.maskMode = mode;
    in.amin = amin;
    return in;
  };
  auto motionInputs = [&](const host::InputTexture& input) {
    fx::MotionPass::Inputs in;
    in.input = input.Name();
    in.decay = fx::MotionDecayFactor(0.92f, float(interval));
    return in;
  };
  fx::StabStage::Request request;
  request.personScope = true;
  request.edgeSmooth = 0.8f;
  request.revealWanted = true;
  request.hardwareWidth = uint32_t(width);
  request.hardwareHeight = uint32_t(height);
  request.render = fx::Size{width, height};
  fx::StabStage::PassValues stabValues;
  stabValues.amin = amin;
  // 0.14 - 0.066 = 0.074.
  stabValues.threshold = 0.14f - 0.11f * 0.6f;
  stabValues.decay = fx::MotionDecayFactor(0.92f, float(interval));

  struct Row {
    const char* name;
    std::function<void(int)> step;
  };
  // The order matters: "copy" must come first because its time divides all the others, and physics
  // and inertia get no input texture, only the fields that the mask and motion rows have already
  // filled.
  const Row rows[] = {
      {"copy", [&](int i) { copy.Draw(scene[i % 2], copyTarget); }},
      {"mask, whole frame",
       [&](int i) { mask.Run(fields, maskInputs(scene[i % 2], fx::MaskPass::kWholeFrame), quad); }},
      {"mask, person by alpha", [&](int i) { mask.Run(fields, maskInputs(figure[i % 2], 0), quad); }},
      {"motion", [&](int i) { motion.Run(fields, motionInputs(scene[i % 2]), quad); }},
      {"physics", [&](int) { physics.Run(fields, float(interval), 1.f, quad); }},
      {"inertia", [&](int) { inertia.Run(fields, float(height) / float(width), quad); }},
      {"stab only",
       [&](int i) {
         // Changes a copy, so the shared request still asks for the reveal in the next row.
         fx::StabStage::Request alone = request;
         alone.revealWanted = false;
         // Prepare runs inside the timed step, so its cost is part of the figure.
         stab.Prepare(alone);
         stabValues.hostInput = figure[i % 2].Name();
         stab.Run(stabValues, quad);
       }},
      {"stab + reveal",
       [&](int i) {
         // The request differs from the previous row's; whatever the switch costs on the first
         // call falls into the unmeasured runs.
         stab.Prepare(request);
         stabValues.hostInput = figure[i % 2].Name();
         stab.Run(stabValues, quad);
       }},
  };
  std::printf("analysis passes at %dx%d (fields %dx%d), median CPU ms of %d runs\n", width, height,
              fields.RecordedSize().width, fields.RecordedSize().height, frames);
  double copyMs = 0;
  for (const Row& row : rows) {
    const double ms = MedianCpu(frames, row.step);
    // Zero means not measured yet, so the first row sets the yardstick and prints 1.00; with a
    // copy of 2 ms, a pass of 5 ms prints 2.50.
    if (copyMs == 0) copyMs = ms;
    std::printf("%-24s %8.3f ms %8.2f copy-eq\n", row.name, ms, ms / copyMs);
  }

  // GL objects are released by hand while the context, declared before them all, still exists.
  stab.Release();
  fields.Release();
  mask.Release();
  motion.Release();
  physics.Release();
  inertia.Release();
  quad.Release();
  copy.Release();
  copyTarget.Release();
  for (int i = 0; i < 2; ++i) {
    scene[i].Release();
    figure[i].Release();
  }
  return 0;
}
