#include "settings/settings_store.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/ini_file.h"

namespace yx {

namespace {

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string current_directory() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
}

}  // namespace

std::string SettingsStore::config_folder() {
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : ".") + "/.config";
    }
    return base + "/MORVANEX";
}

SettingsStore::SettingsStore(const std::string& file_name)
    : path_(config_folder() + "/" + file_name) {}

SettingsStore SettingsStore::at_path(const std::string& full_path) {
    return SettingsStore(Raw{}, full_path);
}

std::optional<std::string> SettingsStore::lookup(const std::string& key,
                                                 const std::string& value) const {
    return IniFile::parse(read_whole(path_)).get(key, value);
}

std::string SettingsStore::read(const std::string& key, const std::string& value,
                                std::size_t capacity) const {
    std::optional<std::string> text = lookup(key, value);
    if (text && text->size() < capacity) return *text;
    // Missing or too long: fall back to the working directory and keep it.
    // A directory that does not fit leaves the caller's buffer as it was,
    // which here means an empty text.
    std::string dir = current_directory();
    if (dir.size() >= capacity) dir.clear();
    write(key, value, dir);
    return dir;
}

bool SettingsStore::write(const std::string& key, const std::string& value,
                          const std::string& text) const {
    std::error_code ec;
    std::filesystem::path file(path_);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    IniFile ini = IniFile::parse(read_whole(path_));
    ini.set(key, value, text);
    // Write beside the file and rename over it, so a reader never sees half
    // a file and a failed write leaves the old settings in place.
    std::string tmp = path_ + ".tmp" + std::to_string(static_cast<long>(getpid()));
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << ini.serialize();
        if (!out.flush()) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path_.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace yx
