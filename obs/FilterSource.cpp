// The video filter: the source below it is drawn into the engine's input, the engine
// draws its frame into a second texture, and that is drawn where the source would be.
// The effect's time is the sum of OBS's video_tick seconds since the filter was made, so
// that two runs over the same recording give the same frames.
#include <memory>

#include "Controls.h"
#include "EffectSource.h"
#include "Sources.h"

namespace obsfront {
namespace {

struct Filter : EffectSource {
  using EffectSource::EffectSource;
  double seconds = 0.0;
};

const ControlSet& FilterControls() {
  static const ControlSet controls = ControlSet::Everything();
  return controls;
}

void Update(void* data, obs_data_t* settings) {
  static_cast<Filter*>(data)->engine.SetValues(FilterControls().Values(settings));
}

void* Create(obs_data_t* settings, obs_source_t* source) {
  auto* filter = new Filter(source);
  Update(filter, settings);
  return filter;
}

void Destroy(void* data) {
  auto* filter = static_cast<Filter*>(data);
  filter->ReleaseGL();
  delete filter;
}

void Tick(void* data, float seconds) { static_cast<Filter*>(data)->seconds += double(seconds); }

void Render(void* data, gs_effect_t*) {
  auto* filter = static_cast<Filter*>(data);
  obs_source_t* target = obs_filter_get_target(filter->source);
  const uint32_t width = target ? obs_source_get_base_width(target) : 0;
  const uint32_t height = target ? obs_source_get_base_height(target) : 0;
  if (!width || !height) return obs_source_skip_video_filter(filter->source);

  if (!filter->input.Begin(width, height, true)) return obs_source_skip_video_filter(filter->source);
  gs_blend_state_push();
  gs_blend_function(GS_BLEND_ONE, GS_BLEND_ZERO);
  obs_source_skip_video_filter(filter->source);
  gs_blend_state_pop();
  filter->input.End();

  if (!filter->output.Begin(width, height, false)) return obs_source_skip_video_filter(filter->source);
  const bool drawn = filter->engine.DrawAtTime(filter->input.Name(), int(width), int(height),
                                               filter->seconds);
  filter->output.End();
  if (drawn)
    DrawPicture(filter->output.Texture(), width, height, true, Blend::Over);
  else
    DrawPicture(filter->input.Texture(), width, height, true, Blend::Over);
}

obs_properties_t* Properties(void*) {
  obs_properties_t* properties = obs_properties_create();
  FilterControls().AddProperties(properties);
  return properties;
}

void Defaults(obs_data_t* settings) { FilterControls().SetDefaults(settings); }

const char* Name(void*) { return kDisplayName; }

}  // namespace

obs_source_info FilterInfo() {
  obs_source_info info = {};
  info.id = kFilterId;
  info.type = OBS_SOURCE_TYPE_FILTER;
  // sRGB-aware: OBS keeps its linear-light drawing on for the filter's draws (Pictures.h).
  info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_SRGB;
  info.get_name = Name;
  info.create = Create;
  info.destroy = Destroy;
  info.update = Update;
  info.get_properties = Properties;
  info.get_defaults = Defaults;
  info.video_tick = Tick;
  info.video_render = Render;
  return info;
}

}  // namespace obsfront
