// The serial devices of this PC, for the serial settings to offer: UARTs
// (/dev/ttyS*, leaving out the ports with no UART behind them), USB
// adapters (/dev/ttyUSB*, /dev/ttyACM*) and their stable names
// (/dev/serial/by-id/*).
#pragma once

#include <string>
#include <vector>

namespace yx::serial {

// Each group in the order above, names in natural order (ttyS2 before
// ttyS10). `dev` and `sys` are the device and sysfs folders (tests point
// them elsewhere).
std::vector<std::string> list_serial_devices(const std::string& dev = "/dev",
                                             const std::string& sys = "/sys/class/tty");

}  // namespace yx::serial
