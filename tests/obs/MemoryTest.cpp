// OBS gets its memory back when filters go. Filters are made on colour sources, drawn,
// resized and given other settings while they live, and removed, ten times over; after
// each cycle every GL object they made is gone and OBS's resident memory is where the
// first cycle left it.
//
// With Mesa's software renderer a texture's storage is heap memory: glibc keeps what is
// freed resident unless it is trimmed, so without the module handing it back OBS grows by
// hundreds of MiB over the first cycles and stays there. The bounds: each cycle ends
// within 32 MiB of the first, about one filter's targets at 1280x720 and three times the
// spread seen between cycles with the trim (about +-10 MiB: libobs's and Mesa's own
// allocations come and go), and the least-squares growth over the cycles stays under
// 3 MiB per cycle, which one 1280x720 texture kept per cycle would exceed.
#include <gtest/gtest.h>

#include <obs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "ObsRuntime.h"

namespace obstest {
namespace {

constexpr int kCycles = 10;
constexpr int kFiltersPerCycle = 4;
constexpr double kBoundMiB = 32.0;
constexpr double kSlopeBoundMiB = 3.0;

constexpr std::array<VideoSize, 6> kSizes = {
    {{1280, 720}, {640, 360}, {451, 254}, {320, 180}, {960, 540}, {1024, 576}}};
constexpr std::array<const char*, 4> kModes = {"Falling Mirrors", "Shatter", "Slices H", "Slices V"};
constexpr std::array<const char*, 5> kMaterials = {"None", "Auto", "Water", "Sparks", "Digital"};
constexpr std::array<const char*, 4> kScales = {"Auto", "Full", "75%", "50%"};

double ResidentMiB() {
  long pages = 0, resident = 0;
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (!file || std::fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
  if (file) std::fclose(file);
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The least of a few readings over half a second: memory kept stays, while what OBS's and
// Mesa's threads hold for a moment does not.
double SettledResidentMiB() {
  double least = ResidentMiB();
  for (int reading = 0; reading < 5; ++reading) {
    usleep(100 * 1000);
    least = std::min(least, ResidentMiB());
  }
  return least;
}

void Resize(obs_source_t* colour, VideoSize size) {
  obs_data_t* settings = obs_data_create();
  obs_data_set_int(settings, "width", size.width);
  obs_data_set_int(settings, "height", size.height);
  obs_data_set_int(settings, "color", 0xff3080c0);
  obs_source_update(colour, settings);
  obs_data_release(settings);
}

// Settings that pick other programs and targets from filter to filter and cycle to cycle.
obs_data_t* Settings(int variant) {
  obs_data_t* settings = obs_data_create();
  obs_data_set_string(settings, "Mode", kModes[size_t(variant) % kModes.size()]);
  obs_data_set_string(settings, "Material", kMaterials[size_t(variant) % kMaterials.size()]);
  obs_data_set_string(settings, "Render_Scale", kScales[size_t(variant / 2) % kScales.size()]);
  obs_data_set_string(settings, "Motion_Mode", variant % 3 ? "Motion" : "No Motion");
  obs_data_set_string(settings, "Scope", variant % 5 == 4 ? "Person" : "Full Frame");
  obs_data_set_double(settings, "Inertia", variant % 4 == 1 ? 0.0 : 1.0);
  obs_data_set_double(settings, "Count", 4 + (variant * 7) % 37);
  return settings;
}

void Draw(obs_source_t* source) {
  obs_enter_graphics();
  RenderSource(source, {160, 90});
  obs_leave_graphics();
}

// One cycle: filters made at one size, drawn, their source resized, drawn, other
// settings, drawn, and removed with their sources.
void Cycle(int cycle) {
  std::vector<obs_source_t*> sources, filters;
  for (int i = 0; i < kFiltersPerCycle; ++i) {
    obs_source_t* colour = obs_source_create_private("color_source_v3", "colour", nullptr);
    Resize(colour, kSizes[size_t(cycle + i) % kSizes.size()]);
    obs_data_t* settings = Settings(cycle * kFiltersPerCycle + i);
    obs_source_t* filter = obs_source_create_private("tesk_panedrop_filter", "panedrop", settings);
    obs_data_release(settings);
    obs_source_filter_add(colour, filter);
    sources.push_back(colour);
    filters.push_back(filter);
  }
  for (obs_source_t* source : sources) Draw(source);
  for (int i = 0; i < kFiltersPerCycle; ++i) Resize(sources[size_t(i)], kSizes[size_t(cycle + i + 3) % kSizes.size()]);
  for (obs_source_t* source : sources) Draw(source);
  for (int i = 0; i < kFiltersPerCycle; ++i) {
    obs_data_t* settings = Settings(cycle * kFiltersPerCycle + i + 7);
    obs_source_update(filters[size_t(i)], settings);
    obs_data_release(settings);
  }
  for (obs_source_t* source : sources) Draw(source);
  for (int i = 0; i < kFiltersPerCycle; ++i) {
    obs_source_filter_remove(sources[size_t(i)], filters[size_t(i)]);
    obs_source_release(filters[size_t(i)]);
    obs_source_release(sources[size_t(i)]);
  }
}

// The GL objects alive once OBS has destroyed what it was given to destroy: it does so on
// a thread of its own, which may not have started on the last source yet when it is asked
// to wait for its queue.
int GLObjectsOnceDestroyed(int expected) {
  int objects = CountGLObjects();
  for (int wait = 0; wait < 50 && objects != expected; ++wait) {
    usleep(100 * 1000);
    objects = CountGLObjects();
  }
  obs_wait_for_destroy_queue();
  return objects;
}

TEST(MemoryTest, FiltersMadeAndRemovedAtChangingSizesAndSettingsGiveTheirMemoryBack) {
  // The first cycle also makes what OBS keeps once it has drawn such sources.
  Cycle(0);
  const int glObjects = GLObjectsOnceDestroyed(-1);
  std::vector<double> resident = {SettledResidentMiB()};
  std::printf("cycle  resident MiB  GL objects\n%5d  %12.1f  %10d\n", 0, resident[0], glObjects);
  for (int cycle = 1; cycle < kCycles; ++cycle) {
    Cycle(cycle);
    const int objects = GLObjectsOnceDestroyed(glObjects);
    resident.push_back(SettledResidentMiB());
    std::printf("%5d  %12.1f  %10d\n", cycle, resident.back(), objects);
    EXPECT_EQ(objects, glObjects) << "after cycle " << cycle;
  }
  // Least-squares slope over the cycles after the first.
  double meanX = 0, meanY = 0;
  const int n = kCycles - 1;
  for (int c = 1; c < kCycles; ++c) meanX += c, meanY += resident[size_t(c)];
  meanX /= n, meanY /= n;
  double covariance = 0, variance = 0;
  for (int c = 1; c < kCycles; ++c) {
    covariance += (c - meanX) * (resident[size_t(c)] - meanY);
    variance += (c - meanX) * (c - meanX);
  }
  const double slope = covariance / variance;
  std::printf("growth over cycles 1..%d: %.2f MiB per cycle\n", kCycles - 1, slope);
  EXPECT_TRUE(LoggedLines("[tesk-panedrop]").empty());
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "resident memory not compared: AddressSanitizer holds freed memory back";
#endif
  for (int c = 1; c < kCycles; ++c)
    EXPECT_LE(resident[size_t(c)] - resident[0], kBoundMiB) << "after cycle " << c;
  EXPECT_LT(slope, kSlopeBoundMiB);
}

}  // namespace
}  // namespace obstest
