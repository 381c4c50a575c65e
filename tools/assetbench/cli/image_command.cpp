// "assetbench image info FILE" and "assetbench image export ...": the image
// engine without the window, with the same checks and texts.
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <memory>

#include "cli/cli_args.h"
#include "cli/command.h"
#include "export/outcome.h"
#include "image/bmp_image.h"
#include "image/export_name.h"
#include "image/image_texts.h"
#include "image/pcx_image.h"
#include "image/picture_kind.h"
#include "pathinfo/path_info.h"
#include "settings/settings_store.h"

namespace ab {

namespace {

// Added to a refusal that --quantize can lift, so that the user learns of the option.
constexpr const char* kQuantizeHint =
    "--quantize exports it with the nearest standard colour for each pixel (BMP of 1, 4, 24 or 32 bits, "
    "PCX of 24 bits)";

// The reader's kind, or a failure for a file that has none.
bool known_picture(const std::string& path, yx::PictureKind& kind, int& status) {
    // The kind is set in each case, the status only on failure. Callers return that status at once
    // when the result is false, after fail() has been given the text.
    kind = yx::picture_kind(path);
    if (kind == yx::PictureKind::Unreadable) {
        status = fail(path + " \n파일을 열지 못했습니다");
        return false;
    }
    if (kind == yx::PictureKind::Other) {
        status = fail(path + ": " + yx::kNotAPicture);
        return false;
    }
    return true;
}

int image_info(const std::vector<std::string>& args) {
    if (args.size() != 1) return fail("usage: assetbench image info FILE");
    const std::string& path = args[0];
    yx::PictureKind kind;
    int status = 0;
    if (!known_picture(path, kind, status)) return status;
    // Unreadable and Other were turned away by known_picture, and whatever is not Bmp here is read
    // as PCX.
    if (kind == yx::PictureKind::Bmp) {
        yx::BmpImage img(path);
        img.accept_any_depth(true);  // the depth is what info tells
        if (!img.load()) return fail(img.error_text());
        std::printf("kind: BMP\nsize: %d x %d\nbits: %d\npalette: %zu colours\nfile size: %u\n",
                    img.width(), img.height(), img.bit_count(), img.display_palette().size(),
                    img.file_size());
        return 0;
    }
    yx::PcxImage img(path);
    if (!img.load()) return fail(img.error_text());
    // The depth is worked out from the planes: three planes are shown as 24 bits, any other PCX as
    // 8.
    std::printf("kind: PCX\nsize: %d x %d\nbits: %d\npalette: %zu colours\nbytes per line: %d\n",
                img.width(), img.height(), img.three_planes() ? 24 : 8, img.display_palette().size(),
                img.bytes_per_line());
    return 0;
}

// Reads the numbers of an option into 16-bit values.
bool take_numbers(const ArgList& a, const std::string& option, std::int16_t* out[], int n,
                  std::string& error) {
    // v must hold at least n values, since the loop does not test its size. The callers ask only
    // after has() and pass the same count that the option declares in ArgList.
    const std::vector<std::string>& v = a.values(option);
    for (int i = 0; i < n; ++i) {
        long x = 0;
        // The range is tested before the cast, where 32768 would turn into -32768. Numbers ahead
        // of a bad one are already stored by then, but the caller gives up on false and does not
        // use them.
        if (!parse_int(v[i], x) || x < -32768 || x > 32767) {
            error = option + ": '" + v[i] + "' is not a 16-bit number";
            return false;
        }
        *out[i] = static_cast<std::int16_t>(x);
    }
    return true;
}

// What the options of one export run say, the same for every input.
struct ExportOptions {
    std::string palette;
    yx::OutputForm form = yx::OutputForm::Binary;
    bool quantize = false;
    const ArgList* args = nullptr;  // for the frame options, read per picture
};

// Exports one picture to target; 0, or the status of the failure (its
// message already printed).
int export_one(const std::string& input, const std::string& target, const ExportOptions& o) {
    const ArgList& a = *o.args;
    yx::PictureKind kind;
    int status = 0;
    if (!known_picture(input, kind, status)) return status;
    bool is_bmp = kind == yx::PictureKind::Bmp;
    std::unique_ptr<yx::BmpImage> bmp;
    std::unique_ptr<yx::PcxImage> pcx;
    int width = 0, height = 0;
    if (is_bmp) {
        bmp = std::make_unique<yx::BmpImage>(input);
        bmp->accept_any_depth(o.quantize);
        if (!bmp->open_check() || !bmp->load()) {
            if (bmp->error_text() == yx::image_text::kNot8BitBmp)  // the headers read this far: the depth is known
                return fail(bmp->error_text() + "\n" + std::to_string(bmp->bit_count()) + "-bit BMP: " + kQuantizeHint);
            return fail(bmp->error_text());
        }
        width = bmp->width();
        height = bmp->height();
    } else {
        pcx = std::make_unique<yx::PcxImage>(input);
        pcx->accept_truecolour(o.quantize);
        if (!pcx->header_ok()) return fail(pcx->error_text());
        if (!o.quantize && !pcx->check_8bit())
            return fail(pcx->error_text() + (pcx->three_planes() ? std::string("\n") + kQuantizeHint : ""));
        width = pcx->width();
        height = pcx->height();
    }

    // Defaults: one frame, offset 0 0, the picture's size.
    yx::FrameSettings f = yx::FrameSettings::whole(width, height);
    std::string error;
    std::int16_t* grid[] = {&f.x_frames, &f.y_frames, &f.total};
    std::int16_t* offset[] = {&f.x_offset, &f.y_offset};
    std::int16_t* size[] = {&f.frame_width, &f.frame_height};
    if ((a.has("--frames") && !take_numbers(a, "--frames", grid, 3, error)) ||
        (a.has("--offset") && !take_numbers(a, "--offset", offset, 2, error)) ||
        (a.has("--frame-size") && !take_numbers(a, "--frame-size", size, 2, error)))
        return usage_error(error);

    bool ok;
    std::string text;
    if (bmp) {
        bmp->set_frames(f);
        bmp->set_standard_palette(o.palette);
        ok = bmp->export_to(target, o.form);
        text = bmp->error_text();
    } else {
        pcx->set_frames(f);
        pcx->set_standard_palette(o.palette);
        ok = pcx->export_to(target, o.form);
        text = pcx->error_text();
    }
    if (!ok) return fail(text.empty() ? yx::msg_cannot_create(target) : text);
    return 0;
}

bool is_folder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Several inputs into one folder, each under the name the image utility
// gives it (its export name and ".yxg", or ".txt" for text), in one
// process. Two inputs that would get the same name stop the run before
// anything is written; a picture that fails is reported and the others
// are still exported (the status is then 1).
int export_many(const std::vector<std::string>& inputs, const std::string& folder, const ExportOptions& o) {
    if (!is_folder(folder)) return fail(folder + ": not a folder (with several inputs, -o names the folder)");
    const char* ext = o.form == yx::OutputForm::Binary ? ".yxg" : ".txt";
    std::map<std::string, std::string> by_target;
    std::vector<std::string> targets;
    for (const std::string& input : inputs) {
        const std::string target = folder + "/" + yx::default_export_name(yx::file_name_of(input)) + ext;
        auto [it, fresh] = by_target.emplace(target, input);
        if (!fresh) return fail(input + " and " + it->second + " would both be exported as " + target);
        targets.push_back(target);
    }
    int status = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const int one = export_one(inputs[i], targets[i], o);
        if (one == 2) return one;  // a wrong option is wrong for every input
        if (one != 0) status = 1;
    }
    return status;
}

int image_export(const std::vector<std::string>& args) {
    ArgList a(args, {{"--palette", 1}, {"--text", 0}, {"--quantize", 0}, {"--frames", 3}, {"--offset", 2},
                     {"--frame-size", 2}, {"-o", 1}});
    if (!a.ok()) return fail(a.error());
    if (a.plain().empty() || !a.has("-o"))
        return fail("usage: assetbench image export --palette FILE.act [--text] [--quantize] ... INPUT... -o OUTPUT");
    ExportOptions o;
    o.palette = a.value("--palette");
    if (o.palette.empty()) o.palette = yx::SettingsStore().lookup("etc", "paldft").value_or("");
    if (o.palette.size() <= 2 || !yx::file_exists(o.palette))
        return fail("YX40 Palette 파일을 등록하지 않았습니다");
    o.form = a.has("--text") ? yx::OutputForm::Text : yx::OutputForm::Binary;
    o.quantize = a.has("--quantize");
    o.args = &a;
    const std::string& target = a.value("-o");
    if (a.plain().size() > 1) return export_many(a.plain(), target, o);
    return export_one(a.plain()[0], target, o);
}

int run_image(const std::vector<std::string>& args) {
    if (args.empty()) return fail("usage: assetbench image info|export ...");
    // Safe to skip the first word only because empty args were turned away above.
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "info") return image_info(rest);
    if (args[0] == "export") return image_export(rest);
    return usage_error("unknown image command '" + args[0] + "'");
}

}  // namespace

AB_REGISTER_COMMAND("image",
                    "  image info FILE                       kind, size, bit depth, palette\n"
                    "  image export [--palette FILE.act] [--text] [--quantize] [--frames XF YF TOTAL]\n"
                    "               [--offset X Y] [--frame-size W H] INPUT.bmp|INPUT.pcx -o OUTPUT\n"
                    "                                        several inputs: -o names a folder, each\n"
                    "                                        picture lands there under its export name\n"
                    "                                        --quantize: also 1-, 4-, 24- and 32-bit BMPs\n"
                    "                                        and 24-bit PCXs",
                    run_image);

}  // namespace ab
