#include "recio/units/device_names.hpp"

#include "recio/characters.hpp"

#include <array>

namespace recio {
namespace {

struct DeviceName {
  std::string_view name;
  Device device;
};

// Device names of the console and its neighbours. Serial and printer ports name no device on
// this platform: opening one is reported as a missing file, and no file of that name is made.
constexpr std::array device_names{
    DeviceName{"CON", Device::console},        DeviceName{"USER", Device::console},
    DeviceName{"ERR", Device::standard_error}, DeviceName{"NUL", Device::null},
    DeviceName{"AUX", Device::unavailable},    DeviceName{"LINE", Device::unavailable},
    DeviceName{"PRN", Device::unavailable},    DeviceName{"COM1", Device::unavailable},
    DeviceName{"COM2", Device::unavailable},   DeviceName{"COM3", Device::unavailable},
    DeviceName{"COM4", Device::unavailable},   DeviceName{"LPT1", Device::unavailable},
    DeviceName{"LPT2", Device::unavailable},   DeviceName{"LPT3", Device::unavailable},
    DeviceName{"LPT4", Device::unavailable},
};

} // namespace

Device device_named(std::string_view name) {
  const auto dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  if (stem.size() != 3 && stem.size() != 4) {
    return Device::none;
  }
  if (dot != std::string_view::npos) {
    const char first = to_upper(name.front());
    if (first == 'E' || first == 'L' || first == 'U') {
      return Device::none;
    }
  }
  for (const auto &entry : device_names) {
    if (equal_ignoring_case(stem, entry.name)) {
      return entry.device;
    }
  }
  return Device::none;
}

} // namespace recio
