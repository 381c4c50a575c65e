// What the "card ... --image" subcommands share: opening the image with the
// right lock, console paths from the command line, and result lines.
#pragma once

#include <string>

#include "card/card_volume.h"
#include "cli/cli_args.h"

namespace ab {

// Checks the option set and opens --image; 0 when `card` is ready, else the
// exit status after the message. Commands that only read take the image
// shared (`access` ReadOnly); a refused lock names the image and its holder.
int open_card(const ArgList& a, size_t plain, bool at_least, const char* usage, yx::card::CardVolume& card,
              yx::card::CardVolume::Access access = yx::card::CardVolume::Access::ReadWrite);

// A console path as typed: blanks trimmed, ASCII in lower case ("YX:\" is
// "yx:\"), names in KS C 5601. False with the message when it does not
// start with "yx:" or holds a character the card cannot.
bool card_path(const std::string& text, std::string& path, std::string& why);

// 0 for SM_OK; otherwise the failure line "WHAT: ERR_NAME" (and the
// volume's detail when it has one), exit status 1.
int result(int code, const std::string& what, const yx::card::CardVolume& card);

}  // namespace ab
