// Minimal INI text: "[group]" lines and "name=value" lines. Group and value
// names match ignoring ASCII case, as registry keys do. Values keep their
// text; a backslash, CR and LF inside a value are written as \\, \r and \n
// so every value stays on one line.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace yx {

class IniFile {
public:
    static IniFile parse(const std::string& text);
    std::string serialize() const;

    std::optional<std::string> get(const std::string& group, const std::string& name) const;
    void set(const std::string& group, const std::string& name, const std::string& value);

private:
    struct Group {
        std::string name;
        std::vector<std::pair<std::string, std::string>> values;
    };
    Group* find(const std::string& group);
    std::vector<Group> groups_;
};

}  // namespace yx
