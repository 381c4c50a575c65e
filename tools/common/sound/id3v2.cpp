/*
 * Measures the ID3v2 tags at the start of a buffer and collects a title and artist from them as
 * UTF-8. read_id3v2() calls read_one() for tag after tag; that checks the header, undoes what
 * hides the frames and hands the body to read_frames(), which passes the wanted frames to
 * frame_text(). One Id3v2Tags goes through all the calls, so a text found early is kept.
 */
#include "sound/id3v2.h"

#include <cstring>
#include <vector>

#include "sound/sound_source.h"

namespace yx::sound {

namespace {

constexpr size_t kHeader = 10;

uint32_t synchsafe(const uint8_t* p) {
    // Seven bits count in each byte: 00 00 02 01 gives 2 * 128 + 1 = 257.
    return static_cast<uint32_t>(p[0] & 0x7F) << 21 | (p[1] & 0x7F) << 14 | (p[2] & 0x7F) << 7 | (p[3] & 0x7F);
}

// Undoes unsynchronisation: every 0xFF 0x00 pair stands for 0xFF.
std::vector<uint8_t> resynchronised(const uint8_t* p, size_t n) {
    std::vector<uint8_t> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(p[i]);
        // The zero is skipped without being looked at again, so FF 00 00 gives FF 00.
        if (p[i] == 0xFF && i + 1 < n && p[i + 1] == 0x00) ++i;
    }
    return out;
}

void append_utf8(std::string& s, uint32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | c >> 18);
        s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string from_utf16(const uint8_t* p, size_t n, bool big_endian) {
    // A byte order mark overrides the order the caller assumed and is not part of the text.
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        big_endian = p[0] == 0xFE;
        p += 2, n -= 2;
    }
    std::string s;
    for (size_t i = 0; i + 1 < n; i += 2) {
        uint32_t u = big_endian ? (p[i] << 8 | p[i + 1]) : (p[i] | p[i + 1] << 8);
        if (u == 0) break;
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < n) {
            uint32_t lo = big_endian ? (p[i + 2] << 8 | p[i + 3]) : (p[i + 2] | p[i + 3] << 8);
            if (lo >= 0xDC00 && lo < 0xE000) {
                // A surrogate pair joins into one character: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = 0x1F600.
                append_utf8(s, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner has no valid UTF-8 form.
        if (u >= 0xD800 && u < 0xE000) u = '?';
        append_utf8(s, u);
    }
    return s;
}

// A text frame's body: an encoding byte, then the text (up to its first
// terminator; later strings of a list are not shown).
std::string frame_text(const uint8_t* p, size_t n) {
    if (n < 1) return {};
    const uint8_t enc = p[0];
    ++p, --n;
    std::string s;
    switch (enc) {
        case 1: return from_utf16(p, n, false);
        case 2: return from_utf16(p, n, true);
        case 3: return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n));
        default:  // ISO-8859-1
            // Each ISO-8859-1 byte is its own code point, so it can go straight to UTF-8.
            for (size_t i = 0; i < n && p[i]; ++i) append_utf8(s, p[i]);
            return s;
    }
}

// Walks the frames of one tag body for the title and artist.
void read_frames(const std::vector<uint8_t>& body, int version, Id3v2Tags& tags) {
    // Version 2.2 frames have three-letter names, three size bytes and no flags.
    const size_t id_len = version == 2 ? 3 : 4;
    const size_t head = version == 2 ? 6 : 10;
    size_t at = 0;
    // A zero byte where a name should start means padding.
    while (at + head <= body.size() && body[at] != 0) {
        const uint8_t* f = body.data() + at;
        uint32_t size = version == 2 ? (f[3] << 16 | f[4] << 8 | f[5]) : version == 4 ? synchsafe(f + 4) : be32(f + 4);
        // The loop condition guarantees that this subtraction cannot wrap. A frame running past
        // the body ends the walk.
        if (size > body.size() - at - head) break;
        std::string id(reinterpret_cast<const char*>(f), id_len);
        const uint8_t* data = f + head;
        std::vector<uint8_t> plain;
        // Version 2.4 marks unsynchronisation per frame; compressed or
        // encrypted frames are not read.
        bool unreadable = version >= 3 && (f[9] & (version == 4 ? 0x0C : 0xC0));
        if (version == 4 && (f[9] & 0x02)) {
            plain = resynchronised(data, size);
            data = plain.data();
        }
        size_t len = plain.empty() ? size : plain.size();
        if (!unreadable) {
            if ((id == "TIT2" || id == "TT2") && tags.title.empty()) tags.title = frame_text(data, len);
            if ((id == "TPE1" || id == "TP1") && tags.artist.empty()) tags.artist = frame_text(data, len);
        }
        // The step uses the stored size, not the shorter resynchronised length.
        at += head + size;
    }
}

// One tag at DATA; its whole length (0 when there is none).
size_t read_one(const uint8_t* data, size_t n, Id3v2Tags& tags) {
    if (n < kHeader || std::memcmp(data, "ID3", 3) != 0) return 0;
    const int version = data[3];
    const uint8_t flags = data[5];
    if (version < 2 || version > 4 || data[4] == 0xFF) return 0;
    const uint32_t size = synchsafe(data + 6);
    const size_t footer = version == 4 && (flags & 0x10) ? 10 : 0;
    // Comparing with what remains, instead of adding sizes up, avoids overflow.
    if (size > n - kHeader || footer > n - kHeader - size) return 0;
    std::vector<uint8_t> body(data + kHeader, data + kHeader + size);
    // Before version 2.4 the flag covers the whole body, so it is undone before any frame size is
    // used.
    if (version < 4 && (flags & 0x80)) body = resynchronised(body.data(), body.size());
    // An extended header comes before the frames.
    size_t skip = 0;
    // The 2.4 size counts its own four bytes; the 2.3 size does not, hence the added 4.
    if (version >= 3 && (flags & 0x40) && body.size() >= 4)
        skip = version == 4 ? synchsafe(body.data()) : be32(body.data()) + 4;
    // If the extended header claims more than the body, no frames are read, but the tag's length
    // still counts.
    if (skip <= body.size()) {
        body.erase(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(skip));
        read_frames(body, version, tags);
    }
    return kHeader + size + footer;
}

}  // namespace

Id3v2Tags read_id3v2(const uint8_t* data, size_t n) {
    Id3v2Tags tags;
    size_t at = 0;
    // A tag is at least ten bytes long, so each round moves on; 0 ends the loop.
    while (size_t len = read_one(data + at, n - at, tags)) {
        at += len;
        while (at < n && data[at] == 0) ++at;  // padding after the tag
    }
    tags.length = at;
    return tags;
}

}  // namespace yx::sound
