// tesk-panedrop.so: the OBS Studio module that registers the filter and the transition.
#include <obs-module.h>

#include "Sources.h"

OBS_DECLARE_MODULE()

MODULE_EXPORT const char* obs_module_description(void) {
  return "Tesk PaneDrop: the picture as panes of glass that fall, spin, flip, shatter and "
         "bounce, as a video filter and a scene transition.";
}

bool obs_module_load(void) {
  const obs_source_info filter = obsfront::FilterInfo();
  const obs_source_info transition = obsfront::TransitionInfo();
  obs_register_source(&filter);
  obs_register_source(&transition);
  return true;
}
