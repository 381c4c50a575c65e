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

// Why `card` (a single name in KS C 5601, as the card stores it) is not a
// legal card name under the storage stack's rule (smCheckCardName), ""
// when it is one.
std::string card_name_problem(const std::string& card);

// The one conversion of a PC file or directory name into a card name:
// UTF-8 into KS C 5601, then the card name rule. False, with the reason
// (naming the PC name) in `why`, when the card cannot hold it as it is.
bool pc_to_card_name(const std::string& pc_name, std::string& card, std::string& why);

// The same for a whole console path typed on the PC ("yx:\게임\그림.bmp"):
// converted whole, then each name after "yx:\" checked; a trailing
// backslash is allowed. The path's length is then card.size().
bool pc_to_card_path(const std::string& pc_path, std::string& card, std::string& why);

}  // namespace yx::card
