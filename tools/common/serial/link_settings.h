// Where the serial link goes: "etc"/"port" (1 or 2; missing means 1,
// which is then stored), "etc"/"baudrate" (missing means 115200, which is
// then stored) and "etc"/"device", a device path that, when present,
// replaces the port's default /dev/ttyS0 or /dev/ttyS1. A port or speed
// that is no number (a folder left there by a settings read) counts as
// missing.
#pragma once

#include <string>

#include "settings/settings_store.h"

namespace yx::serial {

struct LinkSettings {
    int port = 1;  // the number shown in messages
    int baud = 115200;
    std::string device;
};

LinkSettings read_link_settings(const SettingsStore& store);

// "/dev/ttyS0" for port 1, "/dev/ttyS1" for port 2.
std::string default_device(int port);

}  // namespace yx::serial
