// Cost of the debris stage (simulation, atlas, piece table and rendering) at one output
// size, as copy-equivalents: its time against a plain full-screen copy of the same size, both
// measured in the same run as CPU time of the process (the software renderer's threads
// included), GPU finished after each. Two scenes over a synthetic figure
// (a disc in the analysis fields): a still subject, so no piece lives, and a subject
// whose edge moves, timed once a few dozen pieces live.
//
//   debris_bench WIDTH HEIGHT [FRAMES] [MATERIAL]   (MATERIAL: preset index 0..9)
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "DebrisSystem.h"
#include "GLContext.h"
#include "PassTextures.h"
#include "Scopes.h"
#include "shaders/BenchCopy.h"
#include "shaders/FullScreen.h"

namespace {

constexpr int kFieldWidth = 480;

// The analysis fields of a disc figure of radius 0.3 (frame heights) at the centre: mask
// with a soft edge in the blurs, body velocity `speed` pointing outwards near the edge.
struct Fields {
  fx::RenderTarget mask, motion, physics;

  Fields(int height, float aspect, float speed) {
    mask.Create(kFieldWidth, height, GL_RGBA16F);
    motion.Create(kFieldWidth, height, GL_RGBA16F);
    physics.Create(kFieldWidth, height, GL_RGBA16F);
    std::vector<float> m, v, p;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < kFieldWidth; ++x) {
        const float dx = ((x + 0.5f) / kFieldWidth - 0.5f) * aspect, dy = (y + 0.5f) / height - 0.5f;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float inside = r < 0.3f ? 1.f : 0.f;
        const float blur = std::clamp(0.5f - (r - 0.3f) / 0.08f, 0.f, 1.f);
        m.insert(m.end(), {inside, blur, blur, 0.5f});
        v.insert(v.end(), {1.f, 1.f, 0.5f, 0.f});
        const float edge = 1.f - std::min(1.f, std::abs(r - 0.3f) / 0.1f);
        const float ux = r > 0 ? dx / r : 0.f, uy = r > 0 ? dy / r : 0.f;
        p.insert(p.end(), {ux * speed * edge / aspect, uy * speed * edge, 0.f, 0.f});
      }
    Upload(mask, m);
    Upload(motion, v);
    Upload(physics, p);
  }
  static void Upload(const fx::RenderTarget& target, const std::vector<float>& texels) {
    glBindTexture(GL_TEXTURE_2D, target.TextureName());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, target.Width(), target.Height(), GL_RGBA, GL_FLOAT,
                    texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
  }
};

// CPU time of the whole process, the renderer's threads included: on a machine shared
// with other work it counts only what this run computes, unlike the wall clock.
double CpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// The least disturbed run: other work on a shared machine only ever adds time.
double Fastest(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

int LivingPieces(const debris::DebrisSystem& system) {
  std::vector<float> life(debris::PieceState::kPieces * 4);
  ffglex::ScopedFBOBinding binding(system.State().Current(1).FramebufferName());
  glReadPixels(0, 0, debris::PieceState::kPieces, 1, GL_RGBA, GL_FLOAT, life.data());
  int living = 0;
  for (int i = 0; i < debris::PieceState::kPieces; ++i) living += life[i * 4] > 0.f;
  return living;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: debris_bench WIDTH HEIGHT [FRAMES] [MATERIAL]\n");
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  const int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const int preset = argc > 4 ? std::atoi(argv[4]) : 1;
  if (width < 16 || height < 16) {
    std::fprintf(stderr, "debris_bench: a size of at least 16x16 is needed\n");
    return 2;
  }
  auto context = host::GLContext::Create();
  context->MakeCurrent();
  ffglex::FFGLScreenQuad quad;
  quad.Initialise();
  ffglex::FFGLShader copy;
  if (!copy.Compile(kFullScreenVS, kBenchCopyFS)) return 1;

  fx::RenderTarget output;  // the host's framebuffer
  output.Create(width, height, GL_RGBA8);
  const float aspect = float(width) / float(height);
  const int fieldHeight = std::max(16, int(std::lround(480.0 * height / width)));

  debris::DebrisSystem system;
  fx::RenderTarget* effect = nullptr;
  auto run = [&](const Fields& fields, bool timed, std::vector<double>& times) {
    effect = system.Prepare(fx::Size{width, height}, preset);
    if (!effect) std::exit(1);
    {  // the effect's picture: opaque grey
      ffglex::ScopedFBOBinding binding(effect->FramebufferName());
      glClearColor(0.5f, 0.5f, 0.5f, 1.f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    debris::FrameInputs inputs;
    inputs.maskField = fields.mask.TextureName();
    inputs.motionField = fields.motion.TextureName();
    inputs.physicsField = fields.physics.TextureName();
    inputs.preset = preset;
    inputs.controls = debris::Controls{3.f, 0.35f, 1.f, 1.f, 1.f};
    ffglex::ScopedFBOBinding binding(output.FramebufferName());
    ffglex::ScopedViewport viewport(0, 0, width, height);
    glFinish();
    const double start = CpuMilliseconds();
    system.Run(inputs, quad);
    glFinish();
    if (timed) times.push_back(CpuMilliseconds() - start);
  };
  auto copyOnce = [&](std::vector<double>& times) {
    ffglex::ScopedFBOBinding binding(output.FramebufferName());
    ffglex::ScopedViewport viewport(0, 0, width, height);
    glFinish();
    const double start = CpuMilliseconds();
    {
      ffglex::ScopedShaderBinding program(copy.GetGLID());
      fx::PassTextures textures(copy);
      textures.Bind("src", 0, effect->TextureName());
      quad.Draw();
    }
    glFinish();
    times.push_back(CpuMilliseconds() - start);
  };

  const Fields still(fieldHeight, aspect, 0.f), moving(fieldHeight, aspect, 0.8f);
  std::vector<double> none, copies, dead, living;
  for (int i = 0; i < 2; ++i) run(still, false, none);  // warm-up: programs and state
  for (int i = 0; i < frames; ++i) {
    for (int k = 0; k < 3; ++k) copyOnce(copies);
    run(still, true, dead);
  }
  const int deadCount = LivingPieces(system);
  // Let pieces spawn until a few dozen live, then time with them alive.
  for (int i = 0; i < 200 && LivingPieces(system) < 30; ++i) run(moving, false, none);
  const int before = LivingPieces(system);
  for (int i = 0; i < frames; ++i) {
    for (int k = 0; k < 3; ++k) copyOnce(copies);
    run(moving, true, living);
  }
  const double copyMs = Fastest(copies);
  std::printf("debris stage at %dx%d, preset %d, %d frames each (fastest, CPU ms)\n", width, height,
              preset, frames);
  std::printf("  plain copy:                      %8.3f ms\n", copyMs);
  std::printf("  no living piece (%2d alive):      %8.3f ms = %6.2f copy-equivalents\n",
              deadCount, Fastest(dead), Fastest(dead) / copyMs);
  std::printf("  living pieces (%2d..%2d alive):    %8.3f ms = %6.2f copy-equivalents\n", before,
              LivingPieces(system), Fastest(living), Fastest(living) / copyMs);
  system.Release();
  output.Release();
  copy.Release();
  quad.Release();
  return 0;
}
