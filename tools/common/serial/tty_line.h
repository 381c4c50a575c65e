// Line speeds and the raw line setup shared by the workbench's serial link
// and the console simulator, so both offer and accept the same speeds.
#pragma once

#include <string>

namespace yx::serial {

// The speeds of the serial settings, in the order the settings dialog
// lists them.
inline constexpr int kBaudRates[] = {2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};

bool known_baud(int baud);
// "2400, 4800, ..., 115200", for messages.
std::string baud_list();

// Sets the open terminal `fd` to raw 8N1 at `baud` (one of kBaudRates),
// receiver on, modem lines ignored, no flow control, and reads that
// return at once with what is queued. False with errno set when the
// terminal refuses (EINVAL for an unknown speed).
bool set_raw_line(int fd, int baud);

}  // namespace yx::serial
