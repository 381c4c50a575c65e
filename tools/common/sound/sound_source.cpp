/*
 * Tells a sound file's kind from its extension and reads files into byte vectors; both readers
 * empty the output first and report only a failed open, so an empty file still returns true.
 */
#include "sound/sound_source.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace yx::sound {

SourceKind kind_of(const std::string& path) {
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) return SourceKind::None;
    const char* ext = path.c_str() + dot + 1;
    if (!strcasecmp(ext, "mid")) return SourceKind::Midi;
    if (!strcasecmp(ext, "wav")) return SourceKind::Wav;
    if (!strcasecmp(ext, "mp3")) return SourceKind::Mp3;
    return SourceKind::None;
}

const char* unreadable_text(const std::string& path, const char* otherwise) {
    struct stat st {};
    // errno means something only after stat has failed, so the order of the two tests matters.
    return ::stat(path.c_str(), &st) != 0 && errno == ENOENT ? kMsgNotFound : otherwise;
}

bool read_file(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[16384];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + got);
    std::fclose(f);
    return true;
}

bool read_head(const std::string& path, size_t n, std::vector<uint8_t>& out) {
    out.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.resize(n);
    // The second resize drops the unread tail: a 5-byte file asked for 12 leaves 5 bytes.
    out.resize(std::fread(out.data(), 1, n, f));
    std::fclose(f);
    return true;
}

}  // namespace yx::sound
