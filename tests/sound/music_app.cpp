// Console application for the runner tests of the music player: plays the
// song in the file named by YX_MUSIC_SONG with the font in YX_MUSIC_FONT
// (22050 Hz mono, 16-bit) until the player is READY again, then returns.
// The files are read on the PC side: this is a test program, not the
// library.
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "yxlib.h"

namespace {

std::vector<unsigned char> load(const char* var) {
    std::vector<unsigned char> bytes;
    const char* path = getenv(var);
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f) return bytes;
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back((unsigned char)c);
    fclose(f);
    bytes.push_back(0);  // an even length: the font wants an even address only
    return bytes;
}

}  // namespace

extern "C" void YxMain(void*) {
    std::vector<unsigned char> song = load("YX_MUSIC_SONG"), font = load("YX_MUSIC_FONT");
    if (song.empty() || font.empty()) return;
    if (YxPcmInit(PCM_M22, PCM_16BIT) != 22050) return;
    if (YxMidiFontSet(font.data()) != YXC_EPCM_OK) return;
    YxMidiPlay(song.data(), 1);
    while (YxMidiStatusGet(nullptr) != YXC_MIDISTATUS_READY) YxThreadSleep(1);
}
