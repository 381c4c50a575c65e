// Settings store of the PC programs: one INI file in the user's
// configuration folder, one group per setting key, string values.
//
// Assetbench keeps ~/.config/MORVANEX/YxUtil_V20.0.ini, Stampwright
// ~/.config/MORVANEX/FXEUTIL.ini; XDG_CONFIG_HOME moves the folder.
// The file is read afresh on every read and rewritten whole on every write,
// so several stores (a window and a test, say) on one file stay in step.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace yx {

inline constexpr const char* kAssetbenchSettingsFile = "YxUtil_V20.0.ini";
inline constexpr const char* kStampwrightSettingsFile = "FXEUTIL.ini";

class SettingsStore {
public:
    // file_name: the INI file inside <config>/MORVANEX.
    explicit SettingsStore(const std::string& file_name = kAssetbenchSettingsFile);

    // A store on an explicit file (tests, tools).
    static SettingsStore at_path(const std::string& full_path);

    // Reads key/value. When the value is missing or does not fit a buffer of
    // `capacity` bytes (its text plus a terminating zero), the current
    // directory is returned instead and written as the value, so every folder
    // setting starts as the working directory.
    std::string read(const std::string& key, const std::string& value,
                     std::size_t capacity = 260) const;

    // The stored text, or nothing when missing; writes nothing.
    std::optional<std::string> lookup(const std::string& key, const std::string& value) const;

    // Stores the text. Returns false when the file cannot be written
    // (the setting is then simply not kept).
    bool write(const std::string& key, const std::string& value, const std::string& text) const;

    const std::string& path() const { return path_; }

    // <XDG_CONFIG_HOME or ~/.config>/MORVANEX
    static std::string config_folder();

private:
    struct Raw {};
    SettingsStore(Raw, std::string path) : path_(std::move(path)) {}
    std::string path_;
};

}  // namespace yx
