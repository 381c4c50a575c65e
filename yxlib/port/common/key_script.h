// Key scripts, read the same way by both runners: lines '<tick> <KEY>[+<KEY>...]',
// '<tick> -', '<tick> EJECT' and '<tick> INSERT', a last '<tick> END' (the
// run stops at that tick), '#' comments. A recorded session is written in
// the same form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One event of a key script: from `tick` on, `keys` are held; or a card
// event (EJECT / INSERT) at `tick`; or the end of the run (END).
struct KeyScriptEvent {
    uint32_t tick;
    enum Kind { Keys, Eject, Insert, End } kind;
    int keys;
};

// The script line of one event, as the reader takes it ("120 LEFT+ENTER",
// "300 -", "400 END"), without the line break.
std::string yxhost_key_script_line(const KeyScriptEvent& e);

// Parses a key script (a UTF-8 byte-order mark before the first line is
// skipped); on error returns false and sets `error` to a message naming
// the line.
bool yxhost_parse_key_script(const std::string& text, std::vector<KeyScriptEvent>& out,
                             std::string& error);

// Reads and parses the key script file at `path`; on error returns false
// and sets `error` to a message naming the file ("cannot read key script
// 'PATH': why" or "key script 'PATH': line N: ...").
bool yxhost_load_key_script(const char* path, std::vector<KeyScriptEvent>& out, std::string& error);
