// The built frei0r filter loaded by path, as ffmpeg, MLT and GStreamer load it, and spoken
// to through its f0r_* functions only.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

extern "C" {
#include <frei0r.h>
}

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "LibraryPath.h"

namespace frei0r::test {

// Opens the filter with dlopen and resolves its entry points into public function pointers that
// the tests call directly; Index, Set and Get add access to parameters by name. The pointers hold
// only while this object lives, because the destructor closes the library, so destruct filter
// instances first. Copies are deleted since two owners would close one handle twice.
class FilterLibrary {
 public:
  FilterLibrary() {
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL keeps
    // the filter's symbols from resolving those of libraries loaded afterwards.
    handle_ = dlopen(LIBRARY_PATH(FREI0R_FILTER), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(dlerror());
    Load(init, "f0r_init");
    Load(deinit, "f0r_deinit");
    Load(pluginInfo, "f0r_get_plugin_info");
    Load(paramInfo, "f0r_get_param_info");
    Load(construct, "f0r_construct");
    Load(destruct, "f0r_destruct");
    Load(setParam, "f0r_set_param_value");
    Load(getParam, "f0r_get_param_value");
    Load(update, "f0r_update");
    Load(update2, "f0r_update2");
  }
  ~FilterLibrary() { dlclose(handle_); }
  FilterLibrary(const FilterLibrary&) = delete;
  FilterLibrary& operator=(const FilterLibrary&) = delete;

  // The parameter's index by name; -1 when there is none.
  int Index(const std::string& name) const {
    f0r_plugin_info_t info{};
    pluginInfo(&info);
    for (int i = 0; i < info.num_params; ++i) {
      f0r_param_info_t param{};
      paramInfo(&param, i);
      // Comparing a std::string with a null pointer is undefined, so the name is tested first.
      if (param.name && name == param.name) return i;
    }
    return -1;
  }
  void Set(f0r_instance_t instance, const std::string& name, double value) const {
    setParam(instance, &value, Index(name));
  }
  double Get(f0r_instance_t instance, const std::string& name) const {
    // Stays -1.0 if the filter writes nothing.
    double value = -1.0;
    getParam(instance, &value, Index(name));
    return value;
  }

  // decltype takes the signatures from frei0r.h without using the functions, so nothing here needs
  // linking against the filter.
  decltype(&f0r_init) init;
  decltype(&f0r_deinit) deinit;
  decltype(&f0r_get_plugin_info) pluginInfo;
  decltype(&f0r_get_param_info) paramInfo;
  decltype(&f0r_construct) construct;
  decltype(&f0r_destruct) destruct;
  decltype(&f0r_set_param_value) setParam;
  decltype(&f0r_get_param_value) getParam;
  decltype(&f0r_update) update;
  decltype(&f0r_update2) update2;

 private:
  template <typename Function>
  void Load(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(handle_, name));
    if (!function) throw std::runtime_error(std::string("no ") + name);
  }
  void* handle_ = nullptr;
};

// A client frame: RGBA8888, straight alpha, the top row first.
struct Frame {
  unsigned width = 0, height = 0;
  std::vector<uint32_t> pixels;

  // Widening before the multiplication keeps the pixel count from wrapping in unsigned arithmetic.
  Frame(unsigned w, unsigned h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  uint8_t* Pixel(unsigned x, unsigned y) {
    // Points at four bytes in R, G, B, A order; with width 64, Pixel(1, 2) starts at element 129.
    return reinterpret_cast<uint8_t*>(&pixels[size_t(y) * width + x]);
  }
  const uint8_t* Pixel(unsigned x, unsigned y) const {
    return reinterpret_cast<const uint8_t*>(&pixels[size_t(y) * width + x]);
  }
};

// Copying bytes fixes their order in memory on any endianness: Rgba(1, 2, 3, 4) is 0x04030201 on a
// little-endian machine.
inline uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  uint32_t value;
  const uint8_t bytes[4] = {r, g, b, a};
  std::memcpy(&value, bytes, 4);
  return value;
}

}  // namespace frei0r::test
