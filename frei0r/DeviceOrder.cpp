/*
 * Builds the list of device indices to try, holding each index once. A request that numbers no
 * device fills the notice and leaves the order as if nothing had been asked.
 */
#include "DeviceOrder.h"

#include <algorithm>

namespace frei0r {
namespace {

// The device `text` numbers, when it is a plain decimal number below `count`.
std::optional<int> DeviceNumber(const std::string& text, size_t count) {
  // Nine digits at most keep std::stoul within range, and the digit test keeps out signs and
  // blanks it would accept.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const size_t number = std::stoul(text);
  if (number >= count) return std::nullopt;
  return int(number);
}

}  // namespace

DeviceOrder OrderDevices(const std::vector<bool>& software,
                         const std::optional<std::string>& requested) {
  DeviceOrder order;
  std::optional<int> first;
  if (requested) {
    first = DeviceNumber(*requested, software.size());
    if (!first)
      order.notice = std::string("tesk_panedrop: ") + kDeviceVariable + "=" + *requested +
                     " numbers no EGL device (EGL lists " + std::to_string(software.size()) +
                     ", numbered from 0); the filter chooses one as without it";
  }
  if (first) order.devices.push_back(*first);
  // With software {true, false, false} and a request of "2" the order is 2, 1, 0. An empty `first`
  // differs from every i, so nothing is skipped.
  for (bool softwareGroup : {false, true})
    for (int i = 0; i < int(software.size()); ++i)
      if (software[size_t(i)] == softwareGroup && i != first) order.devices.push_back(i);
  return order;
}

}  // namespace frei0r
