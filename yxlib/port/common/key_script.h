// Key scripts, read the same way by both runners: lines '<tick> <KEY>[+<KEY>...]',
// '<tick> -', '<tick> EJECT' and '<tick> INSERT', '#' comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One event of a key script: from `tick` on, `keys` are held; or a card
// event (EJECT / INSERT) at `tick`.
struct KeyScriptEvent {
    uint32_t tick;
    enum Kind { Keys, Eject, Insert } kind;
    int keys;
};

// Parses a key script (a UTF-8 byte-order mark before the first line is
// skipped); on error returns false and sets `error` to a message naming
// the line.
bool yxhost_parse_key_script(const std::string& text, std::vector<KeyScriptEvent>& out,
                             std::string& error);

// Reads and parses the key script file at `path`; on error returns false
// and sets `error` to a message naming the file ("cannot read key script
// 'PATH': why" or "key script 'PATH': line N: ...").
bool yxhost_load_key_script(const char* path, std::vector<KeyScriptEvent>& out, std::string& error);
