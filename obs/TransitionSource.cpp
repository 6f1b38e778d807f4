// The scene transition: scene A breaks away in one cycle of Shatter, Slices H or Slices V
// and shows scene B under it. The transition's progress 0..1 is the cycle's phase, so the
// break starts as the transition starts and the last piece has faded when it ends, at any
// duration.
#include <algorithm>

#include "Controls.h"
#include "EffectSource.h"
#include "Sources.h"

namespace obsfront {
namespace {

// Just short of the phase at which the cycle starts over whole.
constexpr double kLastPhase = 0.9999;

using Transition = EffectSource;

const ControlSet& TransitionControls() {
  // The modes that run once per cycle and the effect's look; Rate and Mix are the
  // transition's own (its duration, all of the effect).
  static const ControlSet controls = ControlSet::Only(
      {"Mode", "Content", "Count", "Size", "Gravity", "Spin", "Tilt_3D", "Glass", "Tint",
       "Floor", "Shadow", "Frost", "Thickness", "Volume_3D"},
      {"Shatter", "Slices H", "Slices V"});
  return controls;
}

void Update(void* data, obs_data_t* settings) {
  static_cast<Transition*>(data)->engine.SetValues(TransitionControls().Values(settings));
}

void* Create(obs_data_t* settings, obs_source_t* source) {
  auto* transition = new Transition(source);
  Update(transition, settings);
  return transition;
}

void Destroy(void* data) {
  auto* transition = static_cast<Transition*>(data);
  transition->ReleaseGL();
  delete transition;
}

void DrawFrame(void* data, gs_texture_t* a, gs_texture_t* b, float t, uint32_t width,
               uint32_t height) {
  auto* transition = static_cast<Transition*>(data);
  bool drawn = false;
  if (a && transition->input.Begin(width, height, true)) {
    DrawPicture(a, width, height, false, Blend::Replace);
    transition->input.End();
    if (transition->output.Begin(width, height, false)) {
      drawn = transition->engine.DrawAtPhase(transition->input.Name(), int(width), int(height),
                                             std::clamp(double(t), 0.0, kLastPhase));
      transition->output.End();
    }
  }
  if (b) DrawPicture(b, width, height, false, Blend::Replace);
  if (drawn)
    DrawPicture(transition->output.Texture(), width, height, true, Blend::Over);
  else if (a && t < 0.5f)  // the effect cannot run here: a cut half-way
    DrawPicture(a, width, height, false, Blend::Replace);
}

void Render(void* data, gs_effect_t*) {
  obs_transition_video_render(static_cast<Transition*>(data)->source, DrawFrame);
}

float MixA(void*, float t) { return 1.f - t; }
float MixB(void*, float t) { return t; }

bool RenderAudio(void* data, uint64_t* timestamp, obs_source_audio_mix* audio, uint32_t mixers,
                 size_t channels, size_t sampleRate) {
  return obs_transition_audio_render(static_cast<Transition*>(data)->source, timestamp, audio,
                                     mixers, channels, sampleRate, MixA, MixB);
}

obs_properties_t* Properties(void*) {
  obs_properties_t* properties = obs_properties_create();
  TransitionControls().AddProperties(properties);
  return properties;
}

void Defaults(obs_data_t* settings) { TransitionControls().SetDefaults(settings); }

const char* Name(void*) { return kDisplayName; }

}  // namespace

obs_source_info TransitionInfo() {
  obs_source_info info = {};
  info.id = kTransitionId;
  info.type = OBS_SOURCE_TYPE_TRANSITION;
  info.get_name = Name;
  info.create = Create;
  info.destroy = Destroy;
  info.update = Update;
  info.get_properties = Properties;
  info.get_defaults = Defaults;
  info.video_render = Render;
  info.audio_render = RenderAudio;
  return info;
}

}  // namespace obsfront
