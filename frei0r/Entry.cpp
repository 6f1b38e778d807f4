// The frei0r entry points, the only symbols the library exports.
extern "C" {
#include <frei0r.h>
}

#include "ClientCaller.h"
#include "FilterInstance.h"
#include "ParameterMap.h"
#include "PaneDropFilter.h"
#include "Platform.h"
#include "ProgramCache.h"

#define F0R_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Every shader object of the library shares its programs through the cache. Log lines
// go to standard error: ffmpeg, gst-launch-1.0 and melt can write the video to standard
// output, where a line would corrupt it.
[[maybe_unused]] const bool gLibrarySetUp = [] {
  ffglex::InstallProgramSharing(&ProgramCache::Instance());
  platform::LogToStandardError();
  return true;
}();

frei0r::FilterInstance* Instance(f0r_instance_t instance) {
  return static_cast<frei0r::FilterInstance*>(instance);
}

void Update(f0r_instance_t instance, double time, const void* caller, const uint32_t* in,
            uint32_t* out) {
  if (!instance) return;
  try {
    Instance(instance)->Update(time, frei0r::IdentifyCaller(caller), in, out);
  } catch (...) {
  }
}

}  // namespace

F0R_EXPORT int f0r_init() { return 1; }

// MLT calls this before it destructs the filter's instances: nothing may go here that
// instances need.
F0R_EXPORT void f0r_deinit() {}

F0R_EXPORT void f0r_get_plugin_info(f0r_plugin_info_t* info) {
  if (!info) return;
  info->name = frei0r::kFilterName;
  info->author = frei0r::kFilterAuthor;
  info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
  info->color_model = F0R_COLOR_MODEL_RGBA8888;
  info->frei0r_version = FREI0R_MAJOR_VERSION;
  info->major_version = frei0r::kFilterMajorVersion;
  info->minor_version = frei0r::kFilterMinorVersion;
  info->num_params = frei0r::ParameterMap::Effect().Count();
  info->explanation = frei0r::kFilterExplanation;
}

F0R_EXPORT void f0r_get_param_info(f0r_param_info_t* info, int index) {
  const frei0r::ClientParameter* parameter = frei0r::ParameterMap::Effect().At(index);
  if (!info || !parameter) return;
  info->name = parameter->name.c_str();
  info->type = F0R_PARAM_DOUBLE;
  info->explanation = parameter->explanation.c_str();
}

F0R_EXPORT f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
  if (width == 0 || height == 0) return nullptr;
  try {
    return new frei0r::FilterInstance(width, height);
  } catch (...) {
    return nullptr;
  }
}

F0R_EXPORT void f0r_destruct(f0r_instance_t instance) { delete Instance(instance); }

F0R_EXPORT void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
  if (instance && param)
    Instance(instance)->SetParameter(index, *static_cast<const f0r_param_double*>(param));
}

F0R_EXPORT void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
  if (instance && param && frei0r::ParameterMap::Effect().At(index))
    *static_cast<f0r_param_double*>(param) = Instance(instance)->GetParameter(index);
}

F0R_EXPORT void f0r_update(f0r_instance_t instance, double time, const uint32_t* inframe,
                           uint32_t* outframe) {
  Update(instance, time, __builtin_return_address(0), inframe, outframe);
}

F0R_EXPORT void f0r_update2(f0r_instance_t instance, double time, const uint32_t* inframe1,
                            const uint32_t*, const uint32_t*, uint32_t* outframe) {
  Update(instance, time, __builtin_return_address(0), inframe1, outframe);
}
