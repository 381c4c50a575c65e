// MIDI sources of the sound utility: the inspection, the raw copy kept in
// virtual-card mode and the card-mode conversion of a format-1 file into
// the console's merged event stream (".sbg"); a format 0 file is one such
// track.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/out_file.h"
#include "export/outcome.h"
#include "export/progress.h"
#include "sound/medium.h"

namespace yx::midi {

enum MidiError { kMidiOk = 0, kMidiUnreadable, kMidiNotMidi, kMidiNotFormat1, kMidiCannotCreate };

inline constexpr const char* kMsgFormat2 =
    "MIDIFORMAT 2 형식(서로 독립된 여러 곡)의 파일은 변환할 수 없습니다. MIDIFORMAT 0, 1 형식의 파일만을 지원합니다";

// Reads the first 16 bytes and fills the list lines ("Midi Format 1", ...).
// Formats 0 and 1 are accepted; format 0 converts like a one-track format 1.
Outcome inspect_midi(const std::string& path, std::vector<std::string>& lines);
Outcome inspect_midi_bytes(const uint8_t* data, size_t n, std::vector<std::string>& lines);

// Raw copy: the file unchanged behind its length. Binary "sbg ", N + 4, N,
// the bytes; the text form declares the bytes with N in a reserved line.
void write_raw_sbg(const uint8_t* data, size_t n, OutFile& out, const std::string& name);

// Conversion: all tracks merged tick by tick into [delta][event] records,
// keeping channel messages and tempo changes. Returns the stream length
// (binary) or the number of stream bytes written (text).
uint32_t write_converted_sbg(const uint8_t* data, size_t n, OutFile& out, const std::string& name,
                             Progress* progress = nullptr);

// The 0xF1 tempo value: the tick length in units of 100 microseconds,
// rounded up.
uint32_t tempo_value(uint32_t tempo_us, uint32_t division);

// The export the sound utility runs: conversion in card mode, raw copy in
// virtual-card mode.
Outcome export_midi(const std::string& source, const std::string& target, OutForm form,
                    Medium medium, Progress* progress = nullptr);

}  // namespace yx::midi
