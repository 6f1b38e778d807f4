// The two OBS sources over the effect, both named "Tesk PaneDrop": a video filter and a
// scene transition.
#pragma once

#include <obs-module.h>

namespace obsfront {

inline constexpr const char* kDisplayName = "Tesk PaneDrop";
inline constexpr const char* kFilterId = "tesk_panedrop_filter";
inline constexpr const char* kTransitionId = "tesk_panedrop_transition";

obs_source_info FilterInfo();
obs_source_info TransitionInfo();

}  // namespace obsfront
