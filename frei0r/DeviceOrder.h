// The order in which the filter tries the devices EGL lists: the one the environment
// variable TESK_PANEDROP_EGL_DEVICE numbers (from 0, in EGL's order) first, then every
// hardware device before the software ones (Mesa lists its software renderer, llvmpipe,
// as a device too), each group in EGL's order.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace frei0r {

constexpr const char* kDeviceVariable = "TESK_PANEDROP_EGL_DEVICE";

struct DeviceOrder {
  std::vector<int> devices;  // indices into EGL's list
  std::string notice;        // a log line when the variable numbers no device; else empty
};

// `software[i]` tells whether device i is a software renderer; `requested` is the
// variable's value, when set.
DeviceOrder OrderDevices(const std::vector<bool>& software,
                         const std::optional<std::string>& requested);

}  // namespace frei0r
