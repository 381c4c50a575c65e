#include <cstring>

#include "midi/midi.h"
#include "sound/sound_source.h"

namespace yx::midi {

Outcome inspect_midi_bytes(const uint8_t* data, size_t n, std::vector<std::string>& lines) {
    using sound::be16;
    lines.clear();
    if (n == 0) return Outcome::failure(kMidiUnreadable, sound::kMsgUnreadable);
    uint8_t head[16] = {};
    std::memcpy(head, data, std::min<size_t>(n, 16));
    if (std::memcmp(head, "MThd", 4)) return Outcome::failure(kMidiNotMidi, "인식할 수 없는 미디 파일입니다");
    // Format 0 is one track holding every channel: it merges like a
    // one-track format 1 file. Format 2 holds independent sequences, which
    // merged into one stream would play at once.
    const uint32_t format = be16(head + 8);
    if (format == 2) return Outcome::failure(kMidiNotFormat1, kMsgFormat2);
    if (format > 2) return Outcome::failure(kMidiNotFormat1, "MIDIFORMAT 1 형식의 파일만을 지원합니다");
    lines.push_back("Midi Format " + std::to_string(format));
    lines.push_back("Track Number : " + std::to_string(be16(head + 10)));
    lines.push_back("Beat Per Minute : " + std::to_string(be16(head + 12)));
    return Outcome::success();
}

Outcome inspect_midi(const std::string& path, std::vector<std::string>& lines) {
    std::vector<uint8_t> head;
    if (!sound::read_head(path, 16, head)) {
        lines.clear();
        return Outcome::failure(kMidiUnreadable, sound::unreadable_text(path, sound::kMsgUnreadable));
    }
    return inspect_midi_bytes(head.data(), head.size(), lines);
}

}  // namespace yx::midi
