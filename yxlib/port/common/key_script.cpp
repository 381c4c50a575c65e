// Key scripts: the reader both runners share.
#include "key_script.h"

#include "run_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <sys/stat.h>

#include "yxstdlib.h"

namespace {

struct KeyName {
    const char* name;
    int bit;
};
// Used in both directions: the parser looks names up here, and the line writer walks the table in
// order. A script's "ENTER+LEFT" is therefore written back as "LEFT+ENTER". Matching is exact, so
// "left" is not a key.
const KeyName kKeys[] = {
    {"LEFT", YXC_VK_LEFT},   {"DOWN", YXC_VK_DOWN},   {"RIGHT", YXC_VK_RIGHT},
    {"UP", YXC_VK_UP},       {"F1", YXC_VK_F1},       {"F2", YXC_VK_F2},
    {"F3", YXC_VK_F3},       {"ENTER", YXC_VK_ENTER}, {"START", YXC_VK_START},
    {"SELECT", YXC_VK_SELECT},
};

bool key_bit(const std::string& name, int& bit) {
    for (const KeyName& k : kKeys)
        if (name == k.name) {
            bit = k.bit;
            return true;
        }
    return false;
}

// Takes the word apart at each '+' and ORs the bits, so a key named twice counts once. An empty
// piece, as in "LEFT+" or "+LEFT", matches no name and fails the word. On failure keys may already
// hold the bits of the pieces before it.
bool parse_keys(const std::string& word, int& keys) {
    keys = 0;
    if (word == "-") return true;
    size_t start = 0;
    for (;;) {
        size_t plus = word.find('+', start);
        int bit = 0;
        // For the last piece plus is npos, and plus - start is still a huge count that substr cuts
        // to the end of the word. "LEFT+ENTER" gives 0..3, then everything from 5.
        if (!key_bit(word.substr(start, plus - start), bit)) return false;
        keys |= bit;
        if (plus == std::string::npos) return true;
        start = plus + 1;
    }
}

// A key script is a short text; anything longer is not one (and a device
// such as /dev/zero must not be read for ever).
const size_t kMaxScriptBytes = 16u << 20;

// The result is false every time, so a caller can set the message and fail in one return.
bool script_unreadable(const char* path, const char* why, std::string& error) {
    error = std::string("cannot read key script '") + path + "': " + why;
    return false;
}

}  // namespace

bool yxhost_load_key_script(const char* path, std::vector<KeyScriptEvent>& out, std::string& error) {
    struct stat st;
    if (stat(path, &st) != 0) return script_unreadable(path, std::strerror(errno), error);
    // On some systems fopen opens a folder for reading and only the read fails.
    if (S_ISDIR(st.st_mode)) return script_unreadable(path, "it is a folder", error);
    FILE* f = std::fopen(path, "rb");
    if (!f) return script_unreadable(path, std::strerror(errno), error);
    std::string text;
    char chunk[65536];
    size_t n;
    // The size is tested before each append, so text can pass the limit by one chunk at most. That
    // excess is what tells a file that is too long from one of exactly 16 MiB, which is accepted.
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() <= kMaxScriptBytes)
        text.append(chunk, n);
    bool failed = std::ferror(f) != 0;
    // Saved before fclose, which may change errno.
    int err = errno;
    std::fclose(f);
    if (failed) return script_unreadable(path, std::strerror(err), error);
    if (text.size() > kMaxScriptBytes) return script_unreadable(path, "longer than 16 MiB", error);
    std::string why;
    if (!yxhost_parse_key_script(text, out, why)) {
        error = std::string("key script '") + path + "': " + why;
        return false;
    }
    return true;
}

bool yxhost_parse_key_script(const std::string& text, std::vector<KeyScriptEvent>& out,
                             std::string& error) {
    size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        int at = 1 + (int)std::count(text.begin(), text.begin() + (long)nul, '\n');
        error = "line " + std::to_string(at) + ": holds a NUL byte (not a text file)";
        return false;
    }
    // Editors on some systems start a UTF-8 text with a byte-order mark.
    const char kBom[] = "\xEF\xBB\xBF";
    std::istringstream in(text.compare(0, 3, kBom) == 0 ? text.substr(3) : text);
    std::string line;
    int number = 0;
    std::vector<KeyScriptEvent> events;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t hash = line.find('#');
        // Cut before the words are counted, so "120 LEFT # jump" still has exactly two.
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string tick_word, what, extra;
        if (!(words >> tick_word)) continue;  // blank or comment line
        unsigned long long tick = 0;
        // Exactly two words are accepted, so "LEFT + ENTER" with spaces is refused. The limit is
        // the largest uint32_t, which the cast of tick below relies on.
        if (!(words >> what) || (words >> extra) || !yxhost_parse_uint(tick_word.c_str(), 0xFFFFFFFFull, tick)) {
            error = "line " + std::to_string(number) + ": expected '<tick> <KEY>[+<KEY>...]'";
            return false;
        }
        // Blank and comment lines were skipped above, so they may still follow END.
        if (!events.empty() && events.back().kind == KeyScriptEvent::End) {
            error = "line " + std::to_string(number) + ": nothing may follow END";
            return false;
        }
        KeyScriptEvent e{(uint32_t)tick, KeyScriptEvent::Keys, 0};
        if (what == "END")
            e.kind = KeyScriptEvent::End;
        else if (what == "EJECT")
            e.kind = KeyScriptEvent::Eject;
        else if (what == "INSERT")
            e.kind = KeyScriptEvent::Insert;
        else if (!parse_keys(what, e.keys)) {
            error = "line " + std::to_string(number) + ": unknown key in '" + what + "'";
            return false;
        }
        // Equal ticks pass and keep their order in the script.
        if (!events.empty() && e.tick < events.back().tick) {
            error = "line " + std::to_string(number) + ": ticks must not go backwards";
            return false;
        }
        events.push_back(e);
    }
    // Assigned only on success, so after an error out keeps what it held. END is not required, and
    // an empty text gives an empty list.
    out = events;
    return true;
}

std::string yxhost_key_script_line(const KeyScriptEvent& e) {
    std::string line = std::to_string(e.tick) + " ";
    switch (e.kind) {
    case KeyScriptEvent::Eject: return line + "EJECT";
    case KeyScriptEvent::Insert: return line + "INSERT";
    case KeyScriptEvent::End: return line + "END";
    case KeyScriptEvent::Keys: break;
    }
    if (!e.keys) return line + "-";
    bool first = true;
    for (const KeyName& k : kKeys) {
        if (!(e.keys & k.bit)) continue;
        line += (first ? "" : "+") + std::string(k.name);
        first = false;
    }
    return line;
}
