// "assetbench gxf --title T --axf FILE [--icon FILE] -o OUT.gxf": the GXF
// builder's checks in the workbench's order, then the file.
#include <cstdio>

#include "cli/cli_args.h"
#include "cli/command.h"
#include "export/outcome.h"
#include "fileio/same_file.h"
#include "gxf/gxf_builder.h"
#include "gxf/gxf_icon.h"
#include "pathinfo/path_info.h"

namespace ab {

namespace {

int run_gxf(const std::vector<std::string>& args) {
    ArgList a(args, {{"--title", 1}, {"--axf", 1}, {"--icon", 1}, {"-o", 1}});
    if (!a.ok()) return fail(a.error());
    if (!a.plain().empty() || !a.has("--axf") || !a.has("-o"))
        return fail("usage: assetbench gxf --title T --axf FILE [--icon FILE.bmp|FILE.pcx] -o OUT.gxf");

    std::string title = yx::trim_blanks(a.value("--title"));
    std::string error = yx::check_gxf_title(title);
    if (error.empty()) error = yx::check_gxf_executable(a.value("--axf"));
    if (!error.empty()) return fail(error);

    yx::GxfIcon icon;
    if (a.has("--icon")) {
        const std::string& path = a.value("--icon");
        if (!yx::file_exists(path)) return fail(path + ": 아이콘 파일을 찾을 수 없습니다");
        if (!icon.load(path)) return fail(icon.error_text());
        error = yx::check_gxf_icon_size(icon.width(), icon.height());
        if (!error.empty()) return fail(error);
    }

    std::string target = yx::gxf_target_path(a.value("-o"));
    error = yx::check_gxf_name(target);
    if (!error.empty()) return fail(error);
    for (const char* source : {"--axf", "--icon"})
        if (a.has(source) && yx::same_file(target, a.value(source))) return fail(yx::msg_target_is_source(target));
    yx::PixelRows rows = icon.pixel_rows();
    if (!yx::write_gxf(target, title, a.value("--axf"), icon.loaded() ? &rows : nullptr))
        return fail(yx::msg_cannot_create(target));  // the program was checked readable: the target failed
    // A GXF file always ends in .gxf, as the window saves it; a name given
    // without it is told where the file went.
    if (target != a.value("-o")) std::fprintf(stderr, "assetbench: 이름에 .gxf를 붙여 %s에 저장했습니다\n", target.c_str());
    return 0;
}

}  // namespace

AB_REGISTER_COMMAND("gxf",
                    "  gxf --title T --axf FILE [--icon FILE.bmp|FILE.pcx] -o OUT.gxf\n"
                    "                                        pack an ARM executable as a GXF file",
                    run_gxf);

}  // namespace ab
