// Seeded random use of the module through libobs: filters and transitions made and
// destroyed on several colour sources, enabled and disabled, reordered, every property
// set to random values (in range, beyond both ends, not a number, infinite, huge, of the
// wrong type, unset), sources and the canvas resized, transitions run to any time, and
// frames drawn in between.
//
// Every draw happens inside one stretch of OBS's graphics context, so that no other
// thread of OBS draws between the two reads of its state: after the draw, what OBS
// restores by itself (framebuffer bindings, viewport, blending, sRGB writes, scissor) is
// as before, the textures and samplers OBS left on units it does not draw with here are
// still there, no GL error is pending, and the module has logged nothing. When a seed's
// sources are gone, so is every GL object they made.
//
// FX_FUZZ_SEED=N replays one seed; FX_FUZZ_CALLS=N sets the steps per seed (longer runs).
#include "GLState.h"  // GLEW first

#include <gtest/gtest.h>

#include <obs.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "ObsRuntime.h"
#include "Platform.h"

namespace obstest {
namespace {

constexpr VideoSize kCanvas{160, 90};  // the suite's, put back at the end
constexpr int kSources = 3;
constexpr size_t kMostFiltersPerSource = 3;
constexpr size_t kMostTransitions = 2;
constexpr uint32_t kWidths[] = {0, 1, 2, 3, 17, 64, 160, 451, 640, 1280};
constexpr uint32_t kHeights[] = {0, 1, 2, 9, 36, 90, 254, 360, 720};
constexpr const char* kWrongLabels[] = {"", "Shatter ", "shatter", "\xff\xfe", "1.5", "NaN",
                                        "Slices H\n", "Falling Mirrors Falling Mirrors"};
constexpr VideoSize kCanvases[] = {{160, 90}, {64, 36}, {320, 180}, {452, 254}, {32, 18}};

struct Finding : std::runtime_error {
  using std::runtime_error::runtime_error;
};

uint32_t EnvNumber(const char* name, uint32_t fallback) {
  const char* text = std::getenv(name);
  return text ? uint32_t(std::strtoul(text, nullptr, 10)) : fallback;
}

// A property of a source type: a float slider or a list of labels.
struct Property {
  std::string name;
  double min = 0, max = 1;
  std::vector<std::string> labels;
};

void CollectProperties(obs_properties_t* properties, std::vector<Property>& into) {
  for (obs_property_t* p = obs_properties_first(properties); p; obs_property_next(&p)) {
    switch (obs_property_get_type(p)) {
      case OBS_PROPERTY_GROUP:
        CollectProperties(obs_property_group_content(p), into);
        break;
      case OBS_PROPERTY_FLOAT:
        into.push_back({obs_property_name(p), obs_property_float_min(p), obs_property_float_max(p), {}});
        break;
      case OBS_PROPERTY_LIST: {
        Property list{obs_property_name(p), 0, 1, {}};
        for (size_t i = 0; i < obs_property_list_item_count(p); ++i)
          list.labels.emplace_back(obs_property_list_item_string(p, i));
        into.push_back(std::move(list));
        break;
      }
      default:
        break;
    }
  }
}

std::vector<Property> PropertiesOf(const char* id) {
  std::vector<Property> all;
  obs_properties_t* properties = obs_get_source_properties(id);
  CollectProperties(properties, all);
  obs_properties_destroy(properties);
  return all;
}

// Settings given to a source on OBS's video thread. libobs applies new settings on the
// calling thread and hands a video source its settings on the video thread, with no lock
// between the two (so a source can read them while they are reallocated, whatever the
// source); on the video thread the two take turns.
void Update(obs_source_t* source, obs_data_t* settings) {
  struct Change {
    obs_source_t* source;
    obs_data_t* settings;
  } change{source, settings};
  obs_queue_task(
      OBS_TASK_GRAPHICS,
      [](void* param) {
        auto* c = static_cast<Change*>(param);
        obs_source_update(c->source, c->settings);
      },
      &change, true);
}

class ObsFuzzer {
 public:
  explicit ObsFuzzer(uint32_t seed)
      : random_(seed),
        filterProperties_(PropertiesOf("tesk_panedrop_filter")),
        transitionProperties_(PropertiesOf("tesk_panedrop_transition")) {
    if (filterProperties_.size() < 20 || transitionProperties_.empty())
      throw Finding("the module's properties are missing");
    for (int i = 0; i < kSources; ++i) {
      Source source{obs_source_create_private("color_source_v3", "colour", nullptr), {}};
      sources_.push_back(source);
      Resize(sources_.back().colour, {kWidths[7], kHeights[6]});
    }
  }

  ~ObsFuzzer() {
    for (Transition& transition : transitions_) {
      obs_transition_clear(transition.self);
      obs_source_release(transition.self);
    }
    for (Source& source : sources_) {
      for (obs_source_t* filter : source.filters) {
        obs_source_filter_remove(source.colour, filter);
        obs_source_release(filter);
      }
      obs_source_release(source.colour);
    }
    obs_enter_graphics();
    gs_texrender_destroy(outer_);
    if (outer_) {
      glDeleteTextures(kUnits, probes_);
      glDeleteSamplers(kUnits, probeSamplers_);
    }
    obs_leave_graphics();
    // Always: OBS's own GL objects then stand as after every other seed.
    ResetCanvas(kCanvas);
  }

  void Step(std::string& what) {
    const int action = Pick(100);
    if (action < 10) AddFilter(what);
    else if (action < 16) RemoveFilter(what);
    else if (action < 22) ToggleFilter(what);
    else if (action < 24) ReorderFilter(what);
    else if (action < 44) SetProperties(what);
    else if (action < 50) ResizeSource(what);
    else if (action < 52) ResizeCanvas(what);
    else if (action < 56) AddTransition(what);
    else if (action < 59) RemoveTransition(what);
    else if (action < 70) RunTransition(what);
    else DrawSource(what);
  }

  uint64_t Frames() const { return frames_; }

 private:
  struct Source {
    obs_source_t* colour;
    std::vector<obs_source_t*> filters;
  };
  struct Transition {
    obs_source_t* self;
  };

  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
  double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(random_); }
  template <typename T, size_t N>
  const T& PickOf(const T (&values)[N]) { return values[size_t(Pick(int(N)))]; }

  // Any value for `property`, the right kind or not.
  void SetRandomValue(obs_data_t* data, const Property& property) {
    const char* key = property.name.c_str();
    const double span = property.max - property.min;
    switch (Pick(14)) {
      case 0: case 1: case 2:
        if (property.labels.empty())
          obs_data_set_double(data, key, Uniform(property.min, property.max));
        else
          obs_data_set_string(data, key, property.labels[size_t(Pick(int(property.labels.size())))].c_str());
        break;
      case 3: obs_data_set_double(data, key, property.min - span * Uniform(0.0, 3.0)); break;
      case 4: obs_data_set_double(data, key, property.max + span * Uniform(0.0, 3.0)); break;
      case 5: obs_data_set_double(data, key, std::numeric_limits<double>::quiet_NaN()); break;
      case 6: obs_data_set_double(data, key, Pick(2) ? HUGE_VAL : -HUGE_VAL); break;
      case 7: obs_data_set_double(data, key, PickOf({1e30, -1e30, DBL_MAX, -DBL_MAX, DBL_MIN, 4e-320})); break;
      case 8: obs_data_set_int(data, key, PickOf({INT64_MIN, INT64_MAX, int64_t(-1), int64_t(3), int64_t(1) << 40})); break;
      case 9: obs_data_set_bool(data, key, Pick(2)); break;
      case 10:
        obs_data_set_string(data, key, PickOf(kWrongLabels));
        break;
      case 11:  // a number for a list, a label for a slider
        if (property.labels.empty())
          obs_data_set_string(data, key, "Shatter");
        else
          obs_data_set_double(data, key, Uniform(-2.0, double(property.labels.size()) + 2.0));
        break;
      // No object or array values: libobs 29 itself crashes when a source's settings are
      // updated with one (its own colour source does too).
      case 12: obs_data_set_double(data, (property.name + "_Group").c_str(), Uniform(-1e6, 1e6)); break;
      default: obs_data_erase(data, key); break;
    }
  }

  obs_data_t* RandomSettings(const std::vector<Property>& properties, int count) {
    obs_data_t* data = obs_data_create();
    for (int i = 0; i < count; ++i) SetRandomValue(data, properties[size_t(Pick(int(properties.size())))]);
    return data;
  }

  Source& AnySource() { return sources_[size_t(Pick(kSources))]; }

  void AddFilter(std::string& what) {
    Source& source = AnySource();
    if (source.filters.size() >= kMostFiltersPerSource) return RemoveFilter(what);
    what = "add a filter";
    obs_data_t* settings = RandomSettings(filterProperties_, Pick(8));
    obs_source_t* filter = obs_source_create_private("tesk_panedrop_filter", "panedrop", settings);
    obs_data_release(settings);
    if (!filter) throw Finding("no filter made");
    obs_source_filter_add(source.colour, filter);
    source.filters.push_back(filter);
  }

  void RemoveFilter(std::string& what) {
    Source& source = AnySource();
    if (source.filters.empty()) return;
    what = "remove a filter";
    const size_t i = size_t(Pick(int(source.filters.size())));
    obs_source_filter_remove(source.colour, source.filters[i]);
    obs_source_release(source.filters[i]);
    source.filters.erase(source.filters.begin() + long(i));
  }

  obs_source_t* AnyFilter() {
    Source& source = AnySource();
    return source.filters.empty() ? nullptr : source.filters[size_t(Pick(int(source.filters.size())))];
  }

  void ToggleFilter(std::string& what) {
    if (obs_source_t* filter = AnyFilter()) {
      what = "enable or disable a filter";
      obs_source_set_enabled(filter, !obs_source_enabled(filter));
    }
  }

  void ReorderFilter(std::string& what) {
    Source& source = AnySource();
    if (source.filters.empty()) return;
    what = "move a filter";
    obs_source_filter_set_order(source.colour, source.filters[size_t(Pick(int(source.filters.size())))],
                                obs_order_movement(Pick(4)));
  }

  void SetProperties(std::string& what) {
    const bool transition = !transitions_.empty() && Pick(4) == 0;
    obs_source_t* target = transition ? transitions_[size_t(Pick(int(transitions_.size())))].self : AnyFilter();
    if (!target) return AddFilter(what);
    what = transition ? "set transition properties" : "set filter properties";
    obs_data_t* settings = RandomSettings(transition ? transitionProperties_ : filterProperties_, 1 + Pick(6));
    Update(target, settings);
    obs_data_release(settings);
  }

  static void Resize(obs_source_t* colour, VideoSize size) {
    obs_data_t* settings = obs_data_create();
    obs_data_set_int(settings, "width", size.width);
    obs_data_set_int(settings, "height", size.height);
    obs_data_set_int(settings, "color", 0xc04080f0);
    Update(colour, settings);
    obs_data_release(settings);
  }

  void ResizeSource(std::string& what) {
    what = "resize a source";
    Resize(AnySource().colour, {PickOf(kWidths), PickOf(kHeights)});
  }

  bool ResetCanvas(VideoSize size) {
    obs_video_info video = {};
    obs_get_video_info(&video);
    video.base_width = video.output_width = size.width;
    video.base_height = video.output_height = size.height;
    if (obs_reset_video(&video) != OBS_VIDEO_SUCCESS) return false;
    canvas_ = size;
    for (Transition& transition : transitions_) obs_transition_set_size(transition.self, size.width, size.height);
    return true;
  }

  void ResizeCanvas(std::string& what) {
    what = "resize the canvas";
    const VideoSize size = PickOf(kCanvases);
    if (!ResetCanvas(size))
      throw Finding("obs_reset_video failed at " + std::to_string(size.width) + "x" + std::to_string(size.height));
  }

  void AddTransition(std::string& what) {
    if (transitions_.size() >= kMostTransitions) return RemoveTransition(what);
    what = "add a transition";
    obs_data_t* settings = RandomSettings(transitionProperties_, Pick(5));
    obs_source_t* self = obs_source_create_private("tesk_panedrop_transition", "panedrop", settings);
    obs_data_release(settings);
    if (!self) throw Finding("no transition made");
    obs_transition_set_size(self, canvas_.width, canvas_.height);
    const int from = Pick(kSources), to = (from + 1 + Pick(kSources - 1)) % kSources;
    obs_transition_set(self, sources_[size_t(from)].colour);
    transitions_.push_back({self});
    if (!obs_transition_start(self, OBS_TRANSITION_MODE_MANUAL, 0, sources_[size_t(to)].colour))
      throw Finding("the transition did not start");
  }

  void RemoveTransition(std::string& what) {
    if (transitions_.empty()) return;
    what = "remove a transition";
    const size_t i = size_t(Pick(int(transitions_.size())));
    obs_transition_clear(transitions_[i].self);
    obs_source_release(transitions_[i].self);
    transitions_.erase(transitions_.begin() + long(i));
  }

  void RunTransition(std::string& what) {
    if (transitions_.empty()) return AddTransition(what);
    what = "run a transition";
    obs_source_t* self = transitions_[size_t(Pick(int(transitions_.size())))].self;
    if (Pick(5) == 0)  // to another source, or (refused by OBS) to the one it shows
      obs_transition_start(self, OBS_TRANSITION_MODE_MANUAL, 0, AnySource().colour);
    // OBS takes the time at its next video_tick; the drawing may see the earlier one.
    obs_transition_set_manual_time(self, float(PickOf({-0.5, 0.0, 0.25, 0.5, 0.9999, 1.0, 1.5})));
    Draw(self);
  }

  void DrawSource(std::string& what) {
    what = "draw a source";
    Draw(AnySource().colour);
  }

  // One draw at the canvas size inside a render target of the driver's, with OBS's kind
  // of state set through OBS (so that its caches hold what GL holds) and read before and
  // after in the same stretch of its graphics context.
  void Draw(obs_source_t* source) {
    obs_enter_graphics();
    if (!platform::LoadGLEntryPoints()) {
      obs_leave_graphics();
      throw Finding("no GL entry points");
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    if (!outer_) {
      outer_ = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
      glGenTextures(kUnits, probes_);
      glGenSamplers(kUnits, probeSamplers_);
    }
    gs_texrender_reset(outer_);
    const bool begun = gs_texrender_begin(outer_, canvas_.width, canvas_.height);
    gs_blend_state_push();
    gs_enable_blending(true);
    gs_blend_function_separate(GS_BLEND_SRCALPHA, GS_BLEND_INVSRCALPHA, GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
    const bool srgbWrites = gs_framebuffer_srgb_enabled();
    gs_enable_framebuffer_srgb(Pick(2));
    // OBS's draws here use unit 0 only: what is on the others must stay there. OBS is
    // given back what it had there after the draw.
    const GLState obs = GLState::Current();
    for (int unit = 1; unit < kUnits; ++unit) {
      glActiveTexture(GLenum(GL_TEXTURE0 + unit));
      glBindTexture(GL_TEXTURE_2D, probes_[unit]);
      glBindSampler(GLuint(unit), probeSamplers_[unit]);
    }
    glActiveTexture(GLenum(obs.activeUnit));
    const GLState before = GLState::Current();
    RenderSource(source, canvas_);
    GLState after = GLState::Current();
    const GLenum error = glGetError();
    for (int unit = 1; unit < kUnits; ++unit) {
      glActiveTexture(GLenum(GL_TEXTURE0 + unit));
      glBindTexture(GL_TEXTURE_2D, GLuint(obs.textures[size_t(unit)]));
      glBindSampler(GLuint(unit), GLuint(obs.samplers[size_t(unit)]));
    }
    glActiveTexture(GLenum(after.activeUnit));
    gs_enable_framebuffer_srgb(srgbWrites);
    gs_blend_state_pop();
    if (begun) gs_texrender_end(outer_);
    obs_leave_graphics();
    ++frames_;
    // What OBS's last draw binds is OBS's to set; the rest it puts back or leaves.
    after.program = before.program;
    after.activeUnit = before.activeUnit;
    after.vertexArray = before.vertexArray;
    after.arrayBuffer = before.arrayBuffer;
    after.textures[0] = before.textures[0];
    after.samplers[0] = before.samplers[0];
    if (!begun) throw Finding("OBS cannot make the driver's render target");
    if (const std::string difference = before.Difference(after); !difference.empty())
      throw Finding("GL state changed: " + difference);
    if (error != GL_NO_ERROR) throw Finding("GL error " + std::to_string(error) + " pending");
  }

  std::mt19937 random_;
  std::vector<Property> filterProperties_, transitionProperties_;
  std::vector<Source> sources_;
  std::vector<Transition> transitions_;
  VideoSize canvas_ = kCanvas;
  gs_texrender_t* outer_ = nullptr;
  GLuint probes_[kUnits] = {}, probeSamplers_[kUnits] = {};
  uint64_t frames_ = 0;
};

int GLObjectsOnceDestroyed(int expected) {
  int objects = CountGLObjects();
  for (int wait = 0; wait < 50 && objects != expected; ++wait) {
    usleep(100 * 1000);
    objects = CountGLObjects();
  }
  return objects;
}

// One seed's steps; what went wrong, or nothing.
struct SeedRun {
  std::string failure, what;
  uint32_t step = 0;
  uint64_t frames = 0;
};

SeedRun RunSeed(uint32_t seed, uint32_t steps) {
  SeedRun run;
  const size_t logged = LoggedLines("[tesk-panedrop]").size();
  try {
    ObsFuzzer fuzzer(seed);
    for (; run.step < steps; ++run.step) {
      fuzzer.Step(run.what);
      if (LoggedLines("[tesk-panedrop]").size() != logged) {
        run.failure = "logged: " + LoggedLines("[tesk-panedrop]").back();
        break;
      }
    }
    run.frames = fuzzer.Frames();
  } catch (const Finding& finding) {
    run.failure = finding.what();
  }
  return run;
}

TEST(ObsFuzz, RandomUseKeepsOBSsStateErrorsLogAndGLObjects) {
  const uint32_t steps = EnvNumber("FX_FUZZ_CALLS", 120);
  std::vector<uint32_t> seeds = {1, 2, 3};
  if (std::getenv("FX_FUZZ_SEED")) seeds = {EnvNumber("FX_FUZZ_SEED", 1)};
  // Seed 0 first, whose end counts what OBS keeps once it has drawn such sources.
  seeds.insert(seeds.begin(), 0);
  int glObjects = -1;
  for (uint32_t seed : seeds) {
    const SeedRun run = RunSeed(seed, seed ? steps : 120);
    ASSERT_TRUE(run.failure.empty()) << "seed " << seed << " (replay with FX_FUZZ_SEED=" << seed
                                     << "), step " << run.step << ", " << run.what << ": " << run.failure;
    const int objects = GLObjectsOnceDestroyed(glObjects);
    if (glObjects < 0) glObjects = objects;
    EXPECT_EQ(objects, glObjects) << "GL objects after seed " << seed;
    std::printf("seed %u: %u steps, %llu frames, %d GL objects after\n", seed, run.step,
                (unsigned long long)run.frames, objects);
  }
}

}  // namespace
}  // namespace obstest
