// "assetbench card" subcommands on the FAT volume as a whole: export-fat
// (the volume for mtools or fsck.fat, empty files without the cluster the
// card gives them; with --as-stored exactly as on the card, with --whole
// every logical sector), import-fat (a volume changed by another tool back onto the
// card), check (what a file-system check finds; exit 0 clean, 1 found) and
// repair.
#include <cstdio>

#include "card/card_census.h"
#include "card/card_check.h"
#include "card/card_names.h"
#include "card/card_volume.h"
#include "card/host_files.h"
#include "cli/cli_args.h"
#include "cli/cli_card.h"
#include "cli/cli_card_image.h"

namespace ab {

namespace {

using yx::card::CardVolume;
using yx::card::to_pc_name;

int card_export_fat(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}, {"--whole", 0}, {"--as-stored", 0}});
    CardVolume card;
    if (int rc = open_card(a, 1, false, "export-fat --image FILE.smc [--whole | --as-stored] OUT.img", card,
                           CardVolume::Access::ReadOnly))
        return rc;
    std::vector<uint8_t> image;
    // The volume as other FAT tools expect it (empty files without a
    // cluster) unless --as-stored asks for the card's bytes as they are.
    const int code = a.has("--whole") ? card.export_sectors(image) : card.export_volume(image, !a.has("--as-stored"));
    if (int rc = result(code, a.value("--image"), card)) return rc;
    if (!yx::card::write_host_file(a.plain()[0], image)) return fail(a.plain()[0] + ": 파일 쓰기 오류");
    // Written whole, unreadable sectors as zeros: each is named, and the
    // exit status says that the volume is not the card's.
    for (uint32_t s : card.unreadable())
        std::fprintf(stderr, "assetbench: sector %u (%s) cannot be read; exported as zeros\n", s,
                     to_pc_name(yx::card::sector_owner(s)).c_str());
    return card.unreadable().empty() ? 0 : 1;
}

int card_import_fat(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}});
    CardVolume card;
    if (int rc = open_card(a, 1, false, "import-fat --image FILE.smc IN.img", card)) return rc;
    std::vector<uint8_t> volume;
    // The input is read completely before import_volume is called, so an unreadable IN.img ends
    // the command before the card is asked to change.
    if (!yx::card::read_host_file(a.plain()[0], volume)) return fail(a.plain()[0] + ": 파일을 찾을 수 없습니다");
    return result(card.import_volume(volume), a.plain()[0], card);
}

// Both check and repair send their lines through to_pc_name here, so the two print in the same
// form.
void print_lines(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) std::printf("%s\n", to_pc_name(l).c_str());
}

int card_check(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}});
    CardVolume card;
    if (int rc = open_card(a, 0, false, "check --image FILE.smc", card, CardVolume::Access::ReadOnly)) return rc;
    yx::card::CheckReport report;
    // A check that could not run is reported through result() and prints no lines; only a
    // completed check goes on to the clean or not clean verdict.
    if (int rc = result(yx::card::check_volume(card, report), a.value("--image"), card)) return rc;
    print_lines(report.lines);
    if (report.clean()) {
        std::printf("%s: clean\n", a.value("--image").c_str());
        return 0;
    }
    std::printf("%s: problems found; 'assetbench card repair --image %s' mends them\n", a.value("--image").c_str(),
                a.value("--image").c_str());
    return 1;
}

int card_repair(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}});
    CardVolume card;
    if (int rc = open_card(a, 0, false, "repair --image FILE.smc", card)) return rc;
    yx::card::CheckReport found;
    std::vector<std::string> done;
    const int code = yx::card::repair_volume(card, found, done);
    print_lines(found.lines);
    print_lines(done);
    if (code == ERR_INCORRECT_FAT)
        return fail(a.value("--image") + ": not everything could be mended (the lines \"not mended\" above)");
    if (int rc = result(code, a.value("--image"), card)) return rc;
    std::printf("%s: %s\n", a.value("--image").c_str(), done.empty() ? "nothing to repair" : "repaired");
    return 0;
}

}  // namespace

AB_REGISTER_CARD_SUBCOMMAND("export-fat", card_export_fat);
AB_REGISTER_CARD_SUBCOMMAND("import-fat", card_import_fat);
AB_REGISTER_CARD_SUBCOMMAND("check", card_check);
AB_REGISTER_CARD_SUBCOMMAND("repair", card_repair);

}  // namespace ab
