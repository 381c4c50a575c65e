// Names where they cross between the PC and the card: PC names are UTF-8,
// card names are 8.3 names in KS C 5601 (two bytes per Hangul syllable or
// other double-byte character). Each direction converts exactly once, and
// a character the card cannot hold is refused rather than replaced.
#pragma once

#include <string>

namespace yx::card {

// `utf8` in KS C 5601; false, with the reason in `why`, when a character
// has no KS C 5601 form or the text is not UTF-8. ASCII stays as it is,
// so console paths ("yx:\game\그림.bmp") convert whole.
bool to_card_name(const std::string& utf8, std::string& card, std::string& why);

// A card name back in UTF-8: double-byte characters through the KS C 5601
// table, ASCII as it is; a byte pair with no character becomes '?'.
std::string to_pc_name(const std::string& card);

}  // namespace yx::card
