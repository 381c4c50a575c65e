// MP3 inspection (a walk over the MPEG audio frames and the ID3 version 1
// tag) and the ".smp" export. An ID3 version 2 tag before the first frame
// is skipped by both, and gives the title and artist where no ID3 version 1
// tag does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "export/out_file.h"
#include "export/outcome.h"
#include "export/progress.h"

namespace yx::sound {

struct Mp3Info {
    int32_t valid = 0;
    int32_t total_bytes = 0;
    int32_t payload_bytes = 0;
    int32_t version = 0;  // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
    int32_t layer = 0;    // 0 Layer I, 1 Layer II, 2 Layer III
    int32_t bit_rate = 0;
    int32_t sample_rate = 0;
    int32_t stereo = 0;
    int32_t tag_present = 0;
    char title[32] = {};
    char artist[32] = {};
    char album[32] = {};
    int32_t genre = 80;
    int32_t play_time = 0;  // whole seconds once the walk is done
    int64_t audio_offset = 0;  // where the first frame starts (after an ID3v2 tag)
};

inline constexpr int kGenreCount = 81;
// Genre names by index; 80 is "Unknown".
const char* genre_name(int index);
const char* version_name(int index);
const char* layer_name(int index);

// The frame walk over an MP3 held in memory. False when the first frame
// header is not usable.
bool inspect_mp3_bytes(const uint8_t* data, size_t n, Mp3Info& info);
// The same over a file; false also when it cannot be read.
bool inspect_mp3(const std::string& path, Mp3Info& info);

inline constexpr const char* kMsgBadMp3 = "MP3 파일 형식이 잘못되었습니다";

// The lines of the "Sound Information" list.
std::vector<std::string> mp3_info_lines(const Mp3Info& info);

// Title, artist and album are kept as the console reads them (KS C 5601,
// code page 949), as the tag holds them. The information dialog's OK takes
// UTF-8 texts, trims blanks at both ends, converts them and allows at most
// 30 bytes each; on success they replace title and artist.
enum Mp3TextError { kMp3TextOk = 0, kMp3TitleTooLong, kMp3ArtistTooLong };
Outcome set_mp3_texts(Mp3Info& info, const std::string& title, const std::string& artist);
// A console text field as UTF-8 for display.
std::string display_text(const char* console);

// The 132-byte ".smp" header for INFO, with the size field for WORDS words.
std::vector<uint8_t> smp_header(const Mp3Info& info, uint32_t words);

// Writes the ".smp" bytes: the header, then the source's whole 4-byte words
// from info.audio_offset on, with each word's bytes reversed. The text form declares the same bytes as
// a byte array named NAME. Returns the number of words copied.
uint32_t write_smp(FILE* src, const Mp3Info& info, OutFile& out, const std::string& name,
                   Progress* progress);

enum Mp3ExportError { kMp3ExportOk = 0, kMp3CannotRead, kMp3CannotCreate };
Outcome export_mp3(const std::string& source, const std::string& target, OutForm form,
                   const Mp3Info& info, Progress* progress = nullptr);

}  // namespace yx::sound
