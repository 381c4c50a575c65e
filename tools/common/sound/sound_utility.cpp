/*
 * Routes a sound source to the MIDI, WAV or MP3 code by its kind. open_sound must come first: it
 * fills the SoundSource, whose loaded flag and kind then decide what check_mp3_editable and
 * export_sound allow. The exporters are given the path again rather than loaded data; an MP3 also
 * passes on src.mp3, so changes made there reach the export.
 */
#include "sound/sound_utility.h"

#include "midi/midi.h"
#include "pathinfo/path_info.h"
#include "sound/wav.h"
#include "text/console_text.h"

namespace yx::sound {

Outcome open_sound(const std::string& path, SoundSource& src) {
    // Cleared before anything can fail, so the early returns below leave the source unloaded
    // although path and kind already name the new file.
    src.loaded = false;
    src.path = path;
    src.kind = kind_of(path);
    src.mp3 = Mp3Info{};
    Outcome o;
    switch (src.kind) {
        case SourceKind::Midi:
            o = midi::inspect_midi(path, src.lines);
            break;
        case SourceKind::Wav:
            o = inspect_wav(path, src.lines);
            break;
        case SourceKind::Mp3: {
            Mp3Info info;
            if (!inspect_mp3(path, info)) return Outcome::failure(1, unreadable_text(path, kMsgBadMp3));
            src.mp3 = info;
            src.lines = mp3_info_lines(info);
            break;
        }
        case SourceKind::None:
            return Outcome::failure(1, kMsgUnknownKind);
    }
    // The MP3 case never assigns o, so loading an MP3 depends on a default Outcome counting as ok.
    src.loaded = o.ok();
    return o;
}

namespace {

// Characters of a UTF-8 text: every byte that does not continue a sequence.
std::size_t characters_in(const std::string& text) {
    std::size_t n = 0;
    // Continuation bytes have 10 as their top two bits, so a three-byte Hangul syllable adds 1.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

Outcome check_export_name(const std::string& name) {
    if (name.empty()) return Outcome::failure(1, "사운드 데이터의 Exporting 이름을 꼭 입력해야 합니다");
    // Characters, as the name is kept and shown: 사운드효과음 is six.
    if (characters_in(name) > static_cast<size_t>(kMaxExportName))
        return Outcome::failure(2, "Export 이름은 " + std::to_string(kMaxExportName) + "자를 넘을 수 없습니다");
    // The name is offered as the target's file name.
    if (!is_plain_name(name)) return Outcome::failure(3, kNotAPlainName);
    return Outcome::success();
}

Outcome check_mp3_editable(const SoundSource& src) {
    if (!src.loaded) return Outcome::failure(1, "먼저 올바른 형식의 음악 파일을 열어야 합니다.");
    if (src.kind != SourceKind::Mp3) return Outcome::failure(2, "MP3 파일 이외에는 정보를 변경할 수 없습니다");
    if (!src.mp3.valid) return Outcome::failure(3, "알 수 없는 형식의 MP3 파일입니다.");
    return Outcome::success();
}

Outcome export_sound(const SoundSource& src, const std::string& target, OutForm form, Medium medium,
                     Progress* progress) {
    if (!src.loaded) return Outcome::failure(1, kMsgNoSource);
    switch (src.kind) {
        case SourceKind::Midi:
            return midi::export_midi(src.path, target, form, medium, progress);
        case SourceKind::Wav:
            return export_wav(src.path, target, form, medium, progress);
        case SourceKind::Mp3:
            return export_mp3(src.path, target, form, src.mp3, progress);
        case SourceKind::None:
            break;
    }
    return Outcome::failure(1, kMsgNoSource);
}

}  // namespace yx::sound
