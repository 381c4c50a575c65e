// "assetbench soundfont build": the console's sound font, either from the
// presets of a SoundFont 2 file (--sf2 FILE -o font.gmf, the editing form
// beside it, --preset BANK:PROGRAM to pick, all presets by default) or the
// built-in sine build into DIR (test.wgmf and test.gmf).
#include <cstdio>

#include "cli/cli_args.h"
#include "cli/command.h"
#include "soundfont/sf2.h"
#include "soundfont/soundfont.h"

namespace ab {

namespace {

constexpr const char* kUsage =
    "usage: assetbench soundfont build [--data DIR]\n"
    "       assetbench soundfont build --sf2 FILE -o FONT.gmf [--preset BANK:PROGRAM ...]";

// Each stage runs only if the one before it succeeded, and the first failure ends the command with
// that stage's message. The editing form is written before the playing form, so when the second
// write fails the first file has already been written and reported.
int sine_build(const ArgList& a) {
    yx::soundfont::Builder builder(a.has("--data") ? a.value("--data") : "data/sfont_res");
    // Naming a folder with --data turns the built-in sines off; they are on only when the option
    // is absent.
    builder.use_builtin_sines(!a.has("--data"));
    yx::Outcome o = builder.prepare();
    if (!o.ok()) return fail(o.message);
    o = builder.write_editing(builder.editing_path());
    if (!o.ok()) return fail(o.message);
    std::printf("%s: %s\n", builder.editing_path().c_str(), o.message.c_str());
    o = builder.write_playing(builder.playing_path());
    if (!o.ok()) return fail(o.message);
    std::printf("%s: %s\n", builder.playing_path().c_str(), o.message.c_str());
    return 0;
}

int sf2_build(const ArgList& a) {
    if (!a.has("-o")) return fail(kUsage);
    // Stays empty without --preset, which stands for all presets in build_from_sf2.
    std::vector<int> chosen;
    if (a.has("--preset")) {
        // Every choice is parsed before the SoundFont is opened, so one malformed BANK:PROGRAM
        // ends the run with the usage text and nothing written.
        for (const std::string& text : a.values("--preset")) {
            int bank = 0, program = 0;
            if (!yx::soundfont::parse_preset_choice(text, &bank, &program)) return fail(kUsage);
            // Bank and program are packed into one number, 128 programs to a bank: bank 1, program
            // 5 becomes 1 * 128 + 5 = 133.
            chosen.push_back(bank * 128 + program);
        }
    }
    yx::soundfont::Sf2File sf2;
    yx::Outcome o = yx::soundfont::read_sf2_file(a.value("--sf2"), &sf2);
    if (!o.ok()) return fail(o.message);
    const std::string out = a.value("-o");
    o = yx::soundfont::build_from_sf2(sf2, chosen, out);
    if (!o.ok()) return fail(o.message);
    std::printf("%s: %s\n", out.c_str(), o.message.c_str());
    return 0;
}

int soundfont_command(const std::vector<std::string>& args) {
    // The empty test must come first: args[0] and args.begin() + 1 below both need at least one
    // word.
    if (args.empty() || args[0] != "build") return fail(kUsage);
    ArgList a(std::vector<std::string>(args.begin() + 1, args.end()),
              {{"--data", 1}, {"--sf2", 1}, {"-o", 1}, {"--preset", 1}});
    if (!a.ok()) return fail(a.error());
    // Files and folders come in only through options, so a stray word is refused.
    if (!a.plain().empty()) return fail(kUsage);
    return a.has("--sf2") ? sf2_build(a) : sine_build(a);
}

}  // namespace

AB_REGISTER_COMMAND("soundfont",
                    "  soundfont build [--data DIR]          test.wgmf and test.gmf from the sine samples in DIR\n"
                    "                                        (default data/sfont_res)\n"
                    "  soundfont build --sf2 FILE -o F.gmf [--preset BANK:PROGRAM ...]\n"
                    "                                        F.gmf and F.wgmf from a SoundFont 2 file's presets",
                    soundfont_command);

}  // namespace ab
