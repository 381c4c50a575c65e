/*
 * Turns INI text into groups of name and value pairs, looks values up or changes them, and writes
 * the groups back in their order. parse() unescapes what serialize() escapes, so values survive
 * the round trip. Comments, blank lines and lines before the first group are not kept, so
 * rewriting a file drops them.
 */
#include "settings/ini_file.h"

#include "pathinfo/path_info.h"

namespace yx {

namespace {

std::string escape(const std::string& v) {
    std::string out;
    for (char c : v) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::string unescape(const std::string& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A lone backslash at the end has no partner and is kept as it is.
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        char n = v[++i];
        // Any other escaped character stands for itself, which turns a doubled backslash into one.
        out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    }
    return out;
}

}  // namespace

IniFile IniFile::parse(const std::string& text) {
    IniFile ini;
    Group* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[' && line.back() == ']') {
            std::string name = line.substr(1, line.size() - 2);
            // A repeated heading continues the group read earlier, so get() can stop at the first
            // group that matches.
            current = ini.find(name);
            if (!current) {
                ini.groups_.push_back({name, {}});
                // push_back may move the groups, so the pointer is taken afresh after it.
                current = &ini.groups_.back();
            }
            continue;
        }
        std::size_t eq = line.find('=');
        // The first '=' splits the line, so a value may contain more of them but a name cannot.
        if (!current || eq == std::string::npos) continue;
        current->values.emplace_back(line.substr(0, eq), unescape(line.substr(eq + 1)));
    }
    return ini;
}

std::string IniFile::serialize() const {
    std::string out;
    for (const Group& g : groups_) {
        out += "[" + g.name + "]\n";
        for (const auto& [name, value] : g.values) out += name + "=" + escape(value) + "\n";
        out += "\n";
    }
    return out;
}

IniFile::Group* IniFile::find(const std::string& group) {
    for (Group& g : groups_)
        if (equals_ignore_case(g.name, group)) return &g;
    return nullptr;
}

std::optional<std::string> IniFile::get(const std::string& group, const std::string& name) const {
    for (const Group& g : groups_) {
        if (!equals_ignore_case(g.name, group)) continue;
        // The last of repeated names wins, as a hand-edited file expects.
        std::optional<std::string> found;
        for (const auto& [n, v] : g.values)
            if (equals_ignore_case(n, name)) found = v;
        return found;
    }
    return std::nullopt;
}

void IniFile::set(const std::string& group, const std::string& name, const std::string& value) {
    Group* g = find(group);
    if (!g) {
        groups_.push_back({group, {}});
        g = &groups_.back();
    }
    for (auto& [n, v] : g->values) {
        if (equals_ignore_case(n, name)) {
            v = value;
            return;
        }
    }
    g->values.emplace_back(name, value);
}

}  // namespace yx
