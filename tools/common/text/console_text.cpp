#include "text/console_text.h"

#include <iconv.h>

#include <vector>

namespace yx {

namespace {

// Byte length of the UTF-8 sequence starting with `lead` (1 for stray bytes,
// which are then handled one by one).
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Splits UTF-8 text into its characters (a truncated sequence at the end
// stays one piece).
std::vector<std::string> characters(const std::string& utf8) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t n = sequence_length(static_cast<unsigned char>(utf8[i]));
        if (i + n > utf8.size()) n = utf8.size() - i;
        out.push_back(utf8.substr(i, n));
        i += n;
    }
    return out;
}

// One character in code page 949: ASCII stays, others convert through
// iconv; what does not convert becomes '?'.
std::string convert_char(iconv_t cd, const std::string& ch) {
    if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 0x80) return ch;
    if (cd == reinterpret_cast<iconv_t>(-1)) return "??";
    char out[8];
    char* in_p = const_cast<char*>(ch.data());
    std::size_t in_left = ch.size();
    char* out_p = out;
    std::size_t out_left = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1) || in_left)
        return "?";
    return std::string(out, sizeof out - out_left);
}

class Converter {
public:
    Converter() : cd_(iconv_open("CP949", "UTF-8")) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    std::string operator()(const std::string& ch) const { return convert_char(cd_, ch); }

private:
    iconv_t cd_;
};

// ASCII is the same in both encodings: most names never need a converter.
bool all_ascii(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::string to_console_text(const std::string& utf8) {
    if (all_ascii(utf8)) return utf8;
    Converter convert;
    std::string out;
    for (const std::string& ch : characters(utf8)) out += convert(ch);
    return out;
}

std::size_t console_length(const std::string& utf8) { return to_console_text(utf8).size(); }

std::string console_head(const std::string& utf8, std::size_t max_bytes) {
    if (all_ascii(utf8)) return utf8.substr(0, max_bytes);
    Converter convert;
    std::string out;
    std::size_t used = 0;
    for (const std::string& ch : characters(utf8)) {
        std::size_t n = convert(ch).size();
        if (used + n > max_bytes) break;
        used += n;
        out += ch;
    }
    return out;
}

std::string console_tail(const std::string& utf8, std::size_t max_bytes) {
    if (all_ascii(utf8)) return utf8.size() > max_bytes ? utf8.substr(utf8.size() - max_bytes) : utf8;
    Converter convert;
    std::vector<std::string> chars = characters(utf8);
    std::string out;
    std::size_t used = 0;
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
        std::size_t n = convert(*it).size();
        if (used + n > max_bytes) break;
        used += n;
        out.insert(0, *it);
    }
    return out;
}

}  // namespace yx
