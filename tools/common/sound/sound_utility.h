// What the sound utility does with a source, shared by its window and the
// command line: opening (kind and inspection), the export name rule and
// the export by kind.
#pragma once

#include <string>
#include <vector>

#include "export/out_file.h"
#include "export/outcome.h"
#include "export/progress.h"
#include "sound/medium.h"
#include "sound/mp3.h"
#include "sound/sound_source.h"

namespace yx::sound {

struct SoundSource {
    std::string path;
    SourceKind kind = SourceKind::None;
    bool loaded = false;
    std::vector<std::string> lines;  // the "Sound Information" list
    Mp3Info mp3;                     // only while an MP3 is loaded
};

// Finds the kind by extension and runs its inspection. On failure the
// source is not loaded; LINES keeps what the inspection listed (MIDI and
// WAV) or what it held before (MP3).
Outcome open_sound(const std::string& path, SoundSource& src);

inline constexpr int kMaxExportName = 8;
// The export name must have 1 to 8 characters.
Outcome check_export_name(const std::string& name);
inline constexpr const char* kMsgNoSource = "사운드 소스 파일을 먼저 import해야 합니다";

// The "Sound Information Change" checks before the dialog opens.
Outcome check_mp3_editable(const SoundSource& src);

// Runs the exporter of the source's kind into TARGET.
Outcome export_sound(const SoundSource& src, const std::string& target, OutForm form, Medium medium,
                     Progress* progress = nullptr);

}  // namespace yx::sound
