/*
 * Converts names between the PC's UTF-8 and the card's KS C 5601, and turns down those that break
 * the card name rule. Towards the card, each character is decoded and looked up in a reverse
 * table, then smCheckCardName judges the converted bytes, for a path one name at a time. Towards
 * the PC, byte pairs go straight through sm_ConvertCharToUnicode. The rule counts card bytes, so
 * conversion has to come before the check.
 */
#include "card/card_names.h"

#include <cstdint>
#include <unordered_map>

#include "yxstdio.h"

namespace yx::card {

namespace {

constexpr unsigned kLeadFirst = 0xA1, kLeadLast = 0xFD, kTrailFirst = 0xA1, kTrailLast = 0xFE;

// Unicode to the KS C 5601 byte pair (lead << 8 | trail), from the same
// table the console converts with.
const std::unordered_map<uint32_t, uint16_t>& encoding() {
    // Filled on the first call and kept from then on; a local static is initialised once even if
    // threads race for it.
    static const std::unordered_map<uint32_t, uint16_t> table = [] {
        std::unordered_map<uint32_t, uint16_t> t;
        for (unsigned lead = kLeadFirst; lead <= kLeadLast; ++lead)
            for (unsigned trail = kTrailFirst; trail <= kTrailLast; ++trail) {
                const unsigned short u = sm_ConvertCharToUnicode((ubyte)lead, (ubyte)trail);
                // Zero marks a pair with no character. If two pairs give the same code, emplace
                // keeps the one met first, the lower pair.
                if (u != 0) t.emplace(u, (uint16_t)(lead << 8 | trail));
            }
        return t;
    }();
    return table;
}

// Decodes one UTF-8 character at `i`; false for a malformed sequence.
bool next_code_point(const std::string& s, size_t& i, uint32_t& cp) {
    const unsigned char lead = (unsigned char)s[i];
    // A continuation byte (0x80 to 0xBF) cannot start a character, so it gets length 0 and is
    // refused.
    size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    // The shift leaves only the lead's data bits: for EA B7 B8, n is 3, the mask is 0x0F, and cp
    // goes 0xA, 0x2B7, 0xADF8.
    cp = n == 1 ? lead : lead & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        const unsigned char c = (unsigned char)s[i + k];
        if ((c & 0xC0) != 0x80) return false;
        cp = cp << 6 | (c & 0x3F);
    }
    i += n;
    return true;
}

// Three bytes are enough, because the table's codes have 16 bits.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | cp >> 6);
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        out += (char)(0xE0 | cp >> 12);
        out += (char)(0x80 | (cp >> 6 & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

}  // namespace

bool to_card_name(const std::string& utf8, std::string& card, std::string& why) {
    card.clear();
    for (size_t i = 0; i < utf8.size();) {
        const size_t start = i;
        uint32_t cp = 0;
        if (!next_code_point(utf8, i, cp)) {
            why = utf8 + ": the name is not UTF-8 text";
            return false;
        }
        if (cp < 0x80) {
            card += (char)cp;
            continue;
        }
        const auto it = encoding().find(cp);
        if (it == encoding().end()) {
            why = utf8 + ": '" + utf8.substr(start, i - start) + "' has no KS C 5601 form; a card name cannot hold it";
            return false;
        }
        // Lead byte first, the order to_pc_name reads them in.
        card += (char)(it->second >> 8);
        card += (char)(it->second & 0xFF);
    }
    return true;
}

std::string to_pc_name(const std::string& card) {
    std::string out;
    for (size_t i = 0; i < card.size(); ++i) {
        const unsigned char b = (unsigned char)card[i];
        if (b < 0x80) {
            out += (char)b;
            continue;
        }
        // A lead byte takes the next byte when that can be a trail byte;
        // a pair with no character, or a lead byte alone, shows as '?'.
        const unsigned char trail = i + 1 < card.size() ? (unsigned char)card[i + 1] : 0;
        // Only the one byte is given up here, so B1 41 shows as "?A". The 0 that stands in at the
        // end of the string also lands here.
        if (trail < kTrailFirst || trail > kTrailLast) {
            out += '?';
            continue;
        }
        const unsigned short u = sm_ConvertCharToUnicode(b, trail);
        if (u == 0) out += '?';
        else append_utf8(out, u);
        ++i;
    }
    return out;
}

std::string card_name_problem(const std::string& card) {
    switch (smCheckCardName(card.data(), (udword)card.size())) {
        case CARD_NAME_OK: return "";
        case CARD_NAME_EMPTY: return "a card name needs a name before its dot";
        case CARD_NAME_LONG:
            return "not an 8.3 name: at most 8 characters, then a dot and at most 3 "
                   "(a Korean character takes two)";
        case CARD_NAME_DOT: return "a card name has one dot at most, with 1 to 3 characters after it";
        case CARD_NAME_CHAR: return "a card name cannot hold blanks, control characters or \" * + , / : ; < = > ? [ \\ ] |";
        default: return "a card name holds ASCII and KS C 5601 characters only";
    }
}

bool pc_to_card_name(const std::string& pc_name, std::string& card, std::string& why) {
    if (!to_card_name(pc_name, card, why)) return false;
    const std::string problem = card_name_problem(card);
    if (problem.empty()) return true;
    why = pc_name + ": " + problem;
    return false;
}

bool pc_to_card_path(const std::string& pc_path, std::string& card, std::string& why) {
    if (!to_card_name(pc_path, card, why)) return false;
    // Only this copy is stripped and split; `card` keeps its prefix and any trailing backslash for
    // the caller.
    std::string rest = card;
    if (rest.compare(0, 3, "yx:") == 0 || rest.compare(0, 3, "YX:") == 0) rest.erase(0, 3);
    if (!rest.empty() && rest[0] == '\\') rest.erase(0, 1);
    if (!rest.empty() && rest.back() == '\\') rest.pop_back();
    size_t start = 0;
    // For the root alone nothing is left, so no name is checked and the path passes.
    while (!rest.empty()) {
        // A byte search cannot split a character: both bytes of a pair are 0xA1 or higher, and a
        // backslash is 0x5C.
        const size_t slash = rest.find('\\', start);
        const std::string name = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const std::string problem = card_name_problem(name);
        if (!problem.empty()) {
            why = to_pc_name(name) + ": " + problem;
            return false;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

}  // namespace yx::card
