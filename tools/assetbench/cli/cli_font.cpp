// "assetbench font export ...": the font utility's export without the
// window. The array name of the text form is the output's name.
#include <climits>
#include <cstdio>

#include "cli/cli_args.h"
#include "cli/command.h"
#include "export/out_file.h"
#include "font/font_export.h"
#include "pathinfo/path_info.h"

namespace ab {

namespace {

constexpr const char* kUsage =
    "usage: assetbench font export --width W --height H --count N [--text] [--foreign] [--append] "
    "INPUT -o OUTPUT";

// The edits read non-numbers as 0, which the export then refuses.
int number_of(const ArgList& a, const char* option) {
    long v = 0;
    // Text that is no number and values outside the range of int all give 0. The range test
    // matters where long has 64 bits: 4294967304 would otherwise be narrowed to 8 and pass as a
    // real size.
    if (!parse_int(a.value(option), v) || v < INT_MIN || v > INT_MAX) return 0;
    return static_cast<int>(v);
}

int font_export(const std::vector<std::string>& args) {
    ArgList a(args, {{"--width", 1}, {"--height", 1}, {"--count", 1}, {"--text", 0}, {"--foreign", 0},
                     {"--append", 0}, {"-o", 1}});
    if (!a.ok()) return fail(a.error());
    if (a.plain().size() != 1 || !a.has("-o")) return fail(kUsage);
    yx::font::FontExportOptions opt;
    opt.width = number_of(a, "--width");
    opt.height = number_of(a, "--height");
    opt.count = number_of(a, "--count");
    opt.form = a.has("--text") ? yx::OutForm::Text : yx::OutForm::Binary;
    opt.ascii = !a.has("--foreign");
    opt.append = a.has("--append");
    opt.export_name = yx::export_name_of(a.value("-o"));
    yx::Outcome o = yx::font::export_font(a.plain()[0], a.value("-o"), opt);
    // The window's "import first" means, on the command line, a named
    // source that is not there.
    if (o.code == yx::font::kFontNoSource && !yx::file_exists(a.plain()[0]))
        return fail(a.plain()[0] + ": 파일을 찾을 수 없습니다");
    if (!o.ok()) return fail(o.message);
    std::printf("%s\n", o.message.c_str());
    return 0;
}

int font_command(const std::vector<std::string>& args) {
    if (args.empty() || args[0] != "export") return fail(kUsage);
    // begin() + 1 needs at least one word, which the test for empty args above ensures.
    return font_export(std::vector<std::string>(args.begin() + 1, args.end()));
}

}  // namespace

AB_REGISTER_COMMAND("font",
                    "  font export --width W --height H --count N [--text] [--foreign] [--append] INPUT -o OUTPUT\n"
                    "                                        bitmap font to a font resource (.gft or C text)",
                    font_command);

}  // namespace ab
