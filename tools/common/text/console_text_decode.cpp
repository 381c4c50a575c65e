/*
 * Decodes code page 949 bytes to UTF-8 by driving iconv directly, and tests UTF-8 text by running
 * the opposite conversion from console_text.h and comparing question marks.
 */
#include "text/console_text_decode.h"

#include <iconv.h>

#include <cerrno>

#include <algorithm>

#include "text/console_text.h"

namespace yx {

std::string from_console_text(const std::string& console) {
    if (std::all_of(console.begin(), console.end(), [](char c) { return (c & 0x80) == 0; }))
        return console;
    iconv_t cd = iconv_open("UTF-8", "CP949");
    if (cd == reinterpret_cast<iconv_t>(-1)) return console;
    std::string out;
    char* in = const_cast<char*>(console.data());
    std::size_t in_left = console.size();
    // E2BIG means only that buf is full, so the next round goes on from where iconv left in.
    while (in_left > 0) {
        char buf[256];
        char* o = buf;
        std::size_t o_left = sizeof buf;
        std::size_t rc = iconv(cd, &in, &in_left, &o, &o_left);
        out.append(buf, sizeof buf - o_left);
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out += '?';  // a byte that starts no character
            ++in;
            --in_left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

bool console_can_hold(const std::string& utf8) {
    // The encoder writes '?' for what it cannot hold.
    const std::string console = to_console_text(utf8);
    // Question marks already in the text count on both sides: "a?" gives 1 and 1 and passes.
    return std::count(console.begin(), console.end(), '?') ==
           std::count(utf8.begin(), utf8.end(), '?');
}

}  // namespace yx
