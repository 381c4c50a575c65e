// "assetbench sound info FILE" and "assetbench sound export ...": the
// sound utility without the window, with the same checks and texts.
#include <cstdio>

#include "cli/cli_args.h"
#include "cli/command.h"
#include "export/out_file.h"
#include "sound/sound_utility.h"
#include "sound/wav.h"
#include "sound/wav_layout.h"

namespace ab {

namespace {

constexpr const char* kUsage =
    "usage: assetbench sound info FILE\n"
    "       assetbench sound export [--text] [--medium card|virtual] [--title T] [--artist A] INPUT -o OUTPUT";

// What a WAV export wrote: the samples keep the WAV's rate and form, and the
// console plays them at the rate of its own output format, so say which.
void say_wav_form(const std::string& path, const std::string& target) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    const yx::sound::WavHeader h = yx::sound::read_wav_layout(f);
    std::fclose(f);
    if (!h.channels || !h.bits || !h.sample_rate) return;
    const unsigned long samples = (unsigned long)(h.data_available / (h.channels * ((h.bits + 7) / 8)));
    std::printf("%s: %u-bit %s samples at %u Hz, %lu frames (%.3f s); play them with a PCM_%s%s output format\n",
                target.c_str(), (unsigned)h.bits, h.channels == 1 ? "mono" : "stereo", (unsigned)h.sample_rate,
                samples, (double)samples / h.sample_rate, h.channels == 1 ? "M" : "S",
                h.sample_rate == 11025 ? "11" : h.sample_rate == 22050 ? "22" : h.sample_rate == 44100 ? "44" : "?? (no such rate)");
}

void print_lines(const yx::sound::SoundSource& src) {
    for (const std::string& line : src.lines) std::printf("%s\n", line.c_str());
}

int sound_info(const std::vector<std::string>& args) {
    if (args.size() != 1) return fail(kUsage);
    yx::sound::SoundSource src;
    yx::Outcome o = yx::sound::open_sound(args[0], src);
    // What the export would refuse is no good file.
    if (o.ok() && src.kind == yx::sound::SourceKind::Wav) o = yx::sound::check_wav_depth(args[0]);
    print_lines(src);  // what the list shows, also before a failure
    return o.ok() ? 0 : fail(o.message);
}

int sound_export(const std::vector<std::string>& args) {
    ArgList a(args, {{"--text", 0}, {"--medium", 1}, {"--title", 1}, {"--artist", 1}, {"-o", 1}});
    if (!a.ok()) return fail(a.error());
    if (a.plain().size() != 1 || !a.has("-o")) return fail(kUsage);
    // The storage-medium dialog's default is the card.
    yx::Medium medium = yx::Medium::Card;
    if (a.has("--medium")) {
        if (a.value("--medium") == "virtual")
            medium = yx::Medium::Virtual;
        else if (a.value("--medium") != "card")
            return usage_error("--medium takes card or virtual");
    }
    const std::string& target = a.value("-o");
    yx::Outcome o = yx::sound::check_export_name(yx::export_name_of(target));
    if (!o.ok()) return fail(o.message);

    yx::sound::SoundSource src;
    o = yx::sound::open_sound(a.plain()[0], src);
    if (!o.ok()) return fail(o.message);
    if (a.has("--title") || a.has("--artist")) {
        o = yx::sound::check_mp3_editable(src);
        if (!o.ok()) return fail(o.message);
        // A text not given keeps the tag's, read back as UTF-8 like the dialog shows it.
        std::string title = a.has("--title") ? a.value("--title") : yx::sound::display_text(src.mp3.title);
        std::string artist = a.has("--artist") ? a.value("--artist") : yx::sound::display_text(src.mp3.artist);
        o = yx::sound::set_mp3_texts(src.mp3, title, artist);
        if (!o.ok()) return fail(o.message);
    }
    yx::OutForm form = a.has("--text") ? yx::OutForm::Text : yx::OutForm::Binary;
    o = yx::sound::export_sound(src, target, form, medium);
    if (!o.ok()) return fail(o.message);
    std::printf("%s\n", o.message.c_str());
    if (src.kind == yx::sound::SourceKind::Wav) say_wav_form(src.path, target);
    return 0;
}

int sound_command(const std::vector<std::string>& args) {
    if (args.empty()) return fail(kUsage);
    // The subcommand word is dropped, so sound_info can count its words and sound_export does not
    // see "export" as an input file.
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "info") return sound_info(rest);
    if (args[0] == "export") return sound_export(rest);
    return fail(kUsage);
}

}  // namespace

AB_REGISTER_COMMAND("sound",
                    "  sound info FILE                       what a MIDI, WAV or MP3 file's header holds\n"
                    "  sound export [--text] [--medium card|virtual] [--title T] [--artist A] INPUT -o OUTPUT\n"
                    "                                        MIDI to .sbg, WAV to .sef, MP3 to .smp (or C text)",
                    sound_command);

}  // namespace ab
