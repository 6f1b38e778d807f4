// The performance log's line, written out by hand from its column layout.
#include <gtest/gtest.h>

#include "PerfLog.h"

namespace {

// The local time comes in as text, so the expected line can be fixed to the character without
// depending on a clock or time zone.
struct LineCase {
  const char* what;
  std::string localTime, name;
  int width, height;
  float scale;
  // Seconds the period lasted; the frame rate is the frame count divided by this.
  double elapsed;
  diag::PeriodFigures figures;
  std::string expected;
};

// Arguments go by position, CPU before GPU, and swapped figures would still compile. Sums and
// maxima are in milliseconds.
diag::PeriodFigures Figures(int frames, int gpuSamples, double cpuSum, double cpuMax,
                            double gpuSum, double gpuMax) {
  diag::PeriodFigures figures;
  figures.frames = frames;
  figures.gpuSamples = gpuSamples;
  figures.cpuSum = cpuSum;
  figures.cpuMax = cpuMax;
  figures.gpuSum = gpuSum;
  figures.gpuMax = gpuMax;
  return figures;
}

TEST(PerfLogLine, ColumnsAndTheFiguresOfAPeriod) {
  // Each average divides by its own count. In the second case 10 frames in 4 s give 2.5 fps, the
  // CPU shows 123.4 / 10 = 12.34 ms, and the GPU 10.0 / 4 samples = 2.50 ms. Width is padded on
  // the left and height on the right, which keeps the "x" in one column.
  const LineCase cases[] = {
      {"no GPU result: -1 and a zero maximum; full HD at full scale",
       "2026-12-13 23:59:58", "Tesk PaneDrop", 1920, 1080, 1.f, 5.0,
       Figures(300, 0, 600.0, 4.5, 0.0, 0.0),
       "2026-12-13 23:59:58  Tesk PaneDrop      1920x1080  scale 100%   60.0 fps  "
       "gpu  -1.00 ms (max   0.00)  cpu  2.00 ms (max  4.50)\n"},
      {"no name; small size padded both ways; half scale; GPU average",
       "2026-01-02 03:04:05", "", 640, 360, 0.5f, 4.0,
       Figures(10, 4, 123.4, 20.5, 10.0, 3.25),
       "2026-01-02 03:04:05                      640x360   scale  50%    2.5 fps  "
       "gpu   2.50 ms (max   3.25)  cpu 12.34 ms (max 20.50)\n"},
      {"no frame counted: the CPU average does not divide by zero",
       "2026-01-02 03:04:05", "Tesk PaneDrop", 16, 16, 0.75f, 0.001,
       Figures(0, 0, 0.0, 0.0, 0.0, 0.0),
       "2026-01-02 03:04:05  Tesk PaneDrop        16x16    scale  75%    0.0 fps  "
       "gpu  -1.00 ms (max   0.00)  cpu  0.00 ms (max  0.00)\n"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole string is compared, so padding and the closing newline count too.
    EXPECT_EQ(diag::PerfLogLine(c.localTime, c.name, c.width, c.height, c.scale, c.elapsed,
                                c.figures),
              c.expected);
  }
}

}  // namespace
