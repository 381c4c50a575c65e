// Kinds of sound source the sound utility opens, told by the file name.
#pragma once

#include <string>
#include <vector>

#include "export/outcome.h"

namespace yx::sound {

enum class SourceKind { None, Midi, Wav, Mp3 };

// The text after the last '.', compared ignoring case: "mid", "wav", "mp3".
SourceKind kind_of(const std::string& path);

inline constexpr const char* kMsgUnknownKind = "알 수 없는 형식의 파일입니다";
inline constexpr const char* kMsgUnreadable = "읽을 수 있는 형식의 파일이 아닙니다";
inline constexpr const char* kMsgNotFound = "파일을 찾을 수 없습니다";

// The text for a source that cannot be read: "not found" when nothing is
// at PATH, else `otherwise` (the reader's own refusal).
const char* unreadable_text(const std::string& path, const char* otherwise);

// Reads the whole of PATH; false when it cannot be opened.
bool read_file(const std::string& path, std::vector<uint8_t>& out);
// Reads up to N bytes from the start of PATH; false when it cannot be opened.
bool read_head(const std::string& path, size_t n, std::vector<uint8_t>& out);

inline uint32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }
inline uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint32_t be16(const uint8_t* p) { return p[0] << 8 | p[1]; }
inline uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

}  // namespace yx::sound
