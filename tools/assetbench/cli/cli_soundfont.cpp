// "assetbench soundfont build [--data DIR]": the sound-font build, writing
// test.wgmf and test.gmf in DIR (data/sfont_res below the current folder).
#include <cstdio>

#include "cli/cli_args.h"
#include "cli/command.h"
#include "soundfont/soundfont.h"

namespace ab {

namespace {

constexpr const char* kUsage = "usage: assetbench soundfont build [--data DIR]";

int soundfont_command(const std::vector<std::string>& args) {
    if (args.empty() || args[0] != "build") return fail(kUsage);
    // ArgList gets the words after "build"; otherwise "build" itself would count as a plain word
    // and fail the test below.
    ArgList a(std::vector<std::string>(args.begin() + 1, args.end()), {{"--data", 1}});
    if (!a.ok()) return fail(a.error());
    if (!a.plain().empty()) return fail(kUsage);
    yx::soundfont::Builder builder(a.has("--data") ? a.value("--data") : "data/sfont_res");
    // Both writes use this same builder after prepare(), and a failure here ends the command
    // before either file is attempted.
    yx::Outcome o = builder.prepare();
    if (!o.ok()) return fail(o.message);
    // The editing file comes first; when it fails, the playing file is not tried.
    o = builder.write_editing(builder.editing_path());
    if (!o.ok()) return fail(o.message);
    std::printf("%s: %s\n", builder.editing_path().c_str(), o.message.c_str());
    // When this fails, the editing file has already been written and reported, and this function
    // does not take it back.
    o = builder.write_playing(builder.playing_path());
    if (!o.ok()) return fail(o.message);
    std::printf("%s: %s\n", builder.playing_path().c_str(), o.message.c_str());
    return 0;
}

}  // namespace

AB_REGISTER_COMMAND("soundfont",
                    "  soundfont build [--data DIR]          test.wgmf and test.gmf from the sine samples in DIR\n"
                    "                                        (default data/sfont_res)",
                    soundfont_command);

}  // namespace ab
