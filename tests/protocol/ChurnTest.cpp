// Instances made, used for a frame and deleted again, over and over at changing sizes and
// render scales, as hosts do when they rebuild layers; several at once, deleted in any
// order, with the library unloaded and loaded again between batches. FX_CHURN_CYCLES sets
// a longer run, FX_CHURN_SEED another sequence.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ProtocolSupport.h"

using namespace protocol_test;

namespace {

// FX_CHURN_CYCLES, or `fallback` when it is not set.
int Cycles(int fallback) {
  const char* text = std::getenv("FX_CHURN_CYCLES");
  return text ? std::max(1, std::atoi(text)) : fallback;
}

// FX_CHURN_SEED picks another sequence of sizes and choices.
std::mt19937 Random(unsigned fallback) {
  const char* text = std::getenv("FX_CHURN_SEED");
  return std::mt19937(text ? unsigned(std::strtoul(text, nullptr, 10)) : fallback);
}

}  // namespace

TEST(Churn, InstancesMadeRenderedAndDeletedAtChangingSizes) {
  auto plugin = LoadChecked(LIBRARY_PATH(TESK_PANEDROP_PATH));
  std::mt19937 random = Random(7);
  const char* const scales[] = {"Auto", "Full", "75%", "50%"};
  const int cycles = Cycles(60);
  host::InputTexture input;
  host::HostFramebuffer target;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    const host::Size size{uint32_t(16 + random() % 240), uint32_t(16 + random() % 240)};
    SCOPED_TRACE("cycle " + std::to_string(cycle) + ", " + std::to_string(size.width) + "x" +
                 std::to_string(size.height));
    host::Instance instance(*plugin, size);
    instance.Set("Render_Scale", scales[random() % 4]);
    input.Upload(Gradient(size), random() % 3);
    target.Resize(size);
    instance.Process(input, target);
    instance.Close();
  }
  input.Release();
  target.Release();
}

// Layers rebuilt while others play on: up to four instances alive at once, each made at a
// size of its own (among them the shapes where the analysis field's height meets its
// bounds: height 4 and 1/30 of the width, and beyond), drawn, sometimes resized and drawn
// again, and deleted in random order. Every batch of cycles runs on a newly loaded library.
TEST(Churn, SeveralInstancesDeletedOutOfOrderAcrossReloads) {
  const host::Size shapes[] = {{16, 64}, {30, 120}, {16, 65}, {8, 1920}, {6, 100}, {240, 8},
                               {480, 16}, {255, 8},  {1, 1},   {2, 3},    {64, 36}, {37, 211}};
  const char* const scales[] = {"Auto", "Full", "75%", "50%"};
  std::mt19937 random = Random(11);
  auto someSize = [&]() -> host::Size {
    if (random() % 2) return shapes[random() % std::size(shapes)];
    return {uint32_t(1 + random() % 255), uint32_t(1 + random() % 255)};
  };
  const int cycles = Cycles(16);
  const int batch = 8;
  host::InputTexture input;
  host::HostFramebuffer target;
  for (int first = 0; first < cycles; first += batch) {
    auto plugin = LoadChecked(LIBRARY_PATH(TESK_PANEDROP_PATH));
    std::vector<std::unique_ptr<host::Instance>> alive;
    for (int cycle = first; cycle < std::min(cycles, first + batch); ++cycle) {
      SCOPED_TRACE("cycle " + std::to_string(cycle));
      if (alive.size() == 4 || (!alive.empty() && random() % 3 == 0)) {
        const auto victim = alive.begin() + long(random() % alive.size());
        (*victim)->Close();
        alive.erase(victim);
      }
      alive.push_back(std::make_unique<host::Instance>(*plugin, someSize()));
      alive.back()->Set("Render_Scale", scales[random() % 4]);
      alive.back()->SetTime(cycle * 0.1);
      if (random() % 4 == 0) alive.back()->Resize(someSize());
      for (const auto& instance : alive) {
        const host::Size size = instance->Dimensions();
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        // The gradient needs two pixels a side; a host may hand a picture of any size.
        input.Upload(Gradient({std::max(2u, size.width), std::max(2u, size.height)}), random() % 3);
        target.Resize(size);
        instance->Process(input, target);
      }
    }
    while (!alive.empty()) {
      const auto victim = alive.begin() + long(random() % alive.size());
      (*victim)->Close();
      alive.erase(victim);
    }
  }
  input.Release();
  target.Release();
}
