#include "serial/serial_devices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace yx::serial {

namespace {

namespace fs = std::filesystem;

// Names in `folder` that start with `prefix` (all names for an empty
// prefix), as full paths.
std::vector<std::string> entries(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > prefix.size()) out.push_back(it->path().string());
    }
    return out;
}

// "ttyS10" after "ttyS2": the trailing number compares as a number.
bool natural_less(const std::string& a, const std::string& b) {
    auto split = [](const std::string& s) {
        std::size_t i = s.size();
        while (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1]))) --i;
        return std::make_pair(s.substr(0, i), s.size() - i);
    };
    const auto [pa, da] = split(a);
    const auto [pb, db] = split(b);
    if (pa != pb) return a < b;
    if (da != db) return da < db;
    return a < b;
}

// A ttyS port whose UART type is 0 has no hardware behind it.
bool uart_present(const std::string& sys, const std::string& name) {
    std::ifstream type(sys + "/" + name + "/type");
    int t = -1;
    return !(type >> t) || t != 0;
}

}  // namespace

std::vector<std::string> list_serial_devices(const std::string& dev, const std::string& sys) {
    std::vector<std::string> out;
    auto add = [&](std::vector<std::string> group) {
        std::sort(group.begin(), group.end(), natural_less);
        out.insert(out.end(), group.begin(), group.end());
    };
    std::vector<std::string> uarts;
    for (const std::string& p : entries(dev, "ttyS"))
        if (uart_present(sys, fs::path(p).filename().string())) uarts.push_back(p);
    add(uarts);
    add(entries(dev, "ttyUSB"));
    add(entries(dev, "ttyACM"));
    add(entries(dev + "/serial/by-id", ""));
    return out;
}

}  // namespace yx::serial
