#include "serial/link_settings.h"

#include <cstdlib>

namespace yx::serial {

namespace {

// A stored decimal number, or `fallback` (stored) when the value is
// missing or is no number at all (a settings read that found nothing
// leaves the working folder there).
long stored_number(const SettingsStore& store, const char* value, const char* fallback) {
    const std::optional<std::string> text = store.lookup("etc", value);
    if (text && !text->empty()) {
        char* end = nullptr;
        const long n = std::strtol(text->c_str(), &end, 10);
        if (end != text->c_str() && *end == '\0') return n;
    }
    store.write("etc", value, fallback);
    return std::strtol(fallback, nullptr, 10);
}

}  // namespace

std::string default_device(int port) {
    return "/dev/ttyS" + std::to_string(port - 1);
}

LinkSettings read_link_settings(const SettingsStore& store) {
    LinkSettings s;
    const long port = stored_number(store, "port", "1");
    s.port = port == 2 ? 2 : 1;
    s.baud = static_cast<int>(stored_number(store, "baudrate", "115200"));
    const std::optional<std::string> device = store.lookup("etc", "device");
    s.device = device && !device->empty() ? *device : default_device(s.port);
    return s;
}

}  // namespace yx::serial
