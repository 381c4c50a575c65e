// "assetbench card SUBCOMMAND ...": the card utility on a virtual card
// image. This file holds the dispatcher and the subcommands "create" and
// "info"; other files register more rows (cli_card.h).
#include "cli/cli_card.h"

#include <cstdio>

#include "card/card_census.h"
#include "card/card_image.h"
#include "cli/cli_args.h"
#include "cli/command.h"
#include "fileio/creation_problem.h"

namespace ab {

namespace {

// Both names are resolved to indexes before create_image is called, so a misspelt maker or model
// leaves the disk untouched.
int card_create(const std::vector<std::string>& args) {
    ArgList a(args, {{"--maker", 1}, {"--model", 1}});
    if (!a.ok()) return fail(a.error());
    // The image path is a plain word here, not an --image option, and there must be exactly one;
    // both options are mandatory, with no default chip.
    if (!a.has("--maker") || !a.has("--model") || a.plain().size() != 1)
        return fail("usage: assetbench card create --maker samsung|toshiba --model DI_1M..DI_128M FILE.smc");
    // From here on the index stands for the word: create_image and maker_name take it, and a
    // negative value means the name is unknown. The model works the same way.
    const int maker = yx::card::find_maker(a.value("--maker"));
    if (maker < 0) return fail("unknown maker '" + a.value("--maker") + "' (samsung or toshiba)");
    const int model = yx::card::find_model(a.value("--model"));
    if (model < 0) return fail("unknown model '" + a.value("--model") + "' (DI_1M, DI_2M, ... DI_128M)");
    const std::string& path = a.plain()[0];
    const yx::card::CreateResult result = yx::card::create_image(path, maker, model);
    // Has to come before the general failure test below, which would otherwise catch CannotOpen
    // too and print the message without passing it through with_creation_problem.
    if (result == yx::card::CreateResult::CannotOpen)
        return fail(yx::with_creation_problem(path + ": " + yx::card::create_message(result), path));
    if (result != yx::card::CreateResult::Ok) return fail(path + ": " + yx::card::create_message(result));
    std::printf("%s: %s %s\n", path.c_str(), yx::card::maker_name(maker), yx::card::model_name(model).c_str());
    return 0;
}

// Reads the image in two passes: read_image_info for the chip, geometry and block lines, then
// card_volume_info_lines, which opens the same path again for the FAT volume.
int card_info(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}});
    if (!a.ok()) return fail(a.error());
    if (!a.has("--image") || !a.plain().empty()) return fail("usage: assetbench card info --image FILE.smc");
    yx::card::ImageInfo info;
    std::string error;
    // Nothing is printed until this succeeds, so an unreadable image gives an error and no
    // half-filled report.
    if (!yx::card::read_image_info(a.value("--image"), info, error)) return fail(error);
    const sDEV_INFO& g = info.geometry;
    std::printf("maker: %s (0x%02X)\n", yx::card::maker_name(info.maker), info.maker_code);
    std::printf("capacity: %s (device code 0x%02X)\n", yx::card::model_name(info.device).c_str(), info.device_code);
    std::printf("geometry: CpV %u HpC %u SpH %u allS %u szS %u PBpV %u LBpV %u SpB %u PpB %u szP %u\n", g.CpV,
                g.HpC, g.SpH, g.allS, g.szS, g.PBpV, g.LBpV, g.SpB, g.PpB, g.szP);
    std::printf("page size: %u\n", info.page_size);
    std::printf("blocks: mapped %u free %u bad %u cis %u unmapped %u\n", info.census.mapped, info.census.free,
                info.census.bad, info.census.cis, info.census.unmapped);
    // The exit status is that of the volume pass. The lines above are already out by then, so they
    // stay visible even when the second open fails.
    return card_volume_info_lines(a.value("--image"));
}

// The list is a local static so that it is built on the first call. Rows are registered during
// static initialisation from several source files, whose order C++ leaves open; a plain global
// vector could be used before its constructor had run.
std::vector<CardSubcommand>& registry() {
    static std::vector<CardSubcommand> list;
    return list;
}

int run_card(const std::vector<std::string>& args) {
    if (args.empty()) return fail("usage: assetbench card SUBCOMMAND ... (try --help)");
    // Relies on the empty test above, since begin() + 1 is not valid on an empty vector. With one
    // word, as in "card create", rest is empty and the handler prints its own usage.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Must precede the table search: a name such as "tree" exists in both forms, and only the
    // presence of --serial in rest tells them apart. "tree --serial DEV" runs serial_tree, while
    // "ls --serial DEV" gets a row whose run just reports that ls needs --image. Without --serial
    // the result is nullptr and the search goes on.
    if (const CardSubcommand* serial = card_serial_subcommand(args[0], rest)) return serial->run(rest);
    // The first row with the name wins, so a second registration of the same name would never run.
    for (const CardSubcommand& s : card_subcommands())
        if (args[0] == s.name) return s.run(rest);
    return fail("unknown card subcommand '" + args[0] + "'");
}

}  // namespace

// Returns true only so that the macro can use the call to initialise a static bool, which is what
// makes it run at start-up. The row is copied but its name pointer is not duplicated, so pass a
// string literal or other text that lives as long as the program.
bool register_card_subcommand(const CardSubcommand& sub) {
    registry().push_back(sub);
    return true;
}

const std::vector<CardSubcommand>& card_subcommands() {
    return registry();
}

// The macro builds its variable name from __LINE__, so each registration needs a source line of
// its own.
AB_REGISTER_CARD_SUBCOMMAND("create", card_create);
AB_REGISTER_CARD_SUBCOMMAND("info", card_info);

// This help is written by hand and not built from the registered rows; a new or changed subcommand
// needs its text edited here as well.
AB_REGISTER_COMMAND("card",
                    "  card create --maker samsung|toshiba --model DI_1M|DI_2M|...|DI_128M FILE.smc\n"
                    "                                        create an erased virtual card image\n"
                    "  card info --image FILE.smc            chip, geometry and block census of an image,\n"
                    "                                        and the FAT volume's use\n"
                    "  card format --image FILE.smc [--label L] [--rescue]\n"
                    "                                        physical and FAT format; prints the bad blocks\n"
                    "  card ls --image FILE.smc PATH         entries with attribute, size and date\n"
                    "  card tree --image FILE.smc            every directory\n"
                    "  card mkdir --image FILE.smc PATH      create a directory\n"
                    "  card rmdir --image FILE.smc PATH      remove a directory with all it holds\n"
                    "  card put --image FILE.smc [--replace] [-r] [--as NAME] DIR FILE...\n"
                    "                                        store PC files (or folders, -r) in DIR under\n"
                    "                                        8.3 names; an existing file only with --replace\n"
                    "  card format|tree|mkdir|rmdir|put --serial DEVICE [--baud N] ...\n"
                    "                                        the same on the card of a console on a serial line\n"
                    "  card get --image FILE.smc [-r] PATH OUT\n"
                    "                                        copy a card file (or directory, -r) to the PC\n"
                    "  card rm --image FILE.smc PATH         remove a file\n"
                    "  card export-fat --image FILE.smc [--whole] OUT.img\n"
                    "                                        the FAT volume for mtools or fsck.fat (--whole:\n"
                    "                                        every logical sector, partition record first)\n"
                    "  card import-fat --image FILE.smc IN.img\n"
                    "                                        write a volume changed by another tool back\n"
                    "  card check --image FILE.smc           file-system check (exit 0 clean, 1 problems)\n"
                    "  card repair --image FILE.smc          mend what the check finds",
                    run_card);

}  // namespace ab
