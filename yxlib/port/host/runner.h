// The host runner: command line, key script, run and exit actions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

int yxhost_runner_main(int argc, char** argv);

// One event of a key script: from `tick` on, `keys` are held; or a card
// event (EJECT / INSERT) at `tick`.
struct KeyScriptEvent {
    uint32_t tick;
    enum Kind { Keys, Eject, Insert } kind;
    int keys;
};

// Parses a key script; on error returns false and sets `error` to a message
// naming the line.
bool yxhost_parse_key_script(const std::string& text, std::vector<KeyScriptEvent>& out,
                             std::string& error);

// Actions run after the machine stopped (screenshots, sound files ...).
void yxhost_runner_at_exit(void (*fn)(void));
