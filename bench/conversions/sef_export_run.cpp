// Runs one WAV export (card mode, binary) for the comparison script.
#include <cstdio>

#include "sound/wav.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sef_export_run IN.wav OUT.sef\n");
        return 2;
    }
    yx::Outcome o = yx::sound::export_wav(argv[1], argv[2], yx::OutForm::Binary, yx::Medium::Card);
    if (!o.ok()) std::fprintf(stderr, "%s\n", o.message.c_str());
    return o.ok() ? 0 : 1;
}
