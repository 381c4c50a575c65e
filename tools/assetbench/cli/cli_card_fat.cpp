// "assetbench card" subcommands on the FAT volume of a virtual card image:
// format, ls, tree, mkdir, rmdir, rm, and the volume lines of "card info";
// the helpers every --image subcommand shares. Console paths are
// "yx:\dir\name", typed in UTF-8 and stored in KS C 5601. Every error
// prints the system's text or the storage result name and exits non-zero.
#include <cstdio>

#include "card/card_census.h"
#include "card/card_volume.h"
#include "card/card_names.h"
#include "card/card_paths.h"
#include "cli/cli_card_image.h"
#include "cli/cli_args.h"
#include "cli/cli_card.h"

namespace ab {

namespace {

using yx::card::CardVolume;
using yx::card::err_name;
using yx::card::to_pc_name;
// Passed by the commands that only read; those that leave the argument out get the ReadWrite
// default of open_card().
constexpr CardVolume::Access kRead = CardVolume::Access::ReadOnly;

// A console path argument in card form; 0 when `path` is ready.
int path_arg(const std::string& text, std::string& path) {
    // Turns the bool and reason of card_path() into an exit status, so a command can chain it as
    // `if (int rc = ...)`. After a non-zero return `path` must not be used.
    std::string why;
    if (!card_path(text, path, why)) return fail(why);
    return 0;
}

int card_format(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}, {"--label", 1}, {"--rescue", 0}});
    CardVolume card;
    if (int rc = open_card(a, 0, false, "format --image FILE.smc [--label L] [--rescue]", card)) return rc;
    // The label is converted before format() is called, so a label the card cannot hold ends the
    // command with the volume as it was. Without --label the text converted is empty.
    std::string label, why;
    if (!yx::card::to_card_name(a.value("--label"), label, why)) return fail(why);
    unsigned bad = 0;
    int code = card.format(label, a.has("--rescue"), bad);
    if (code != SM_OK) return fail(std::string("포맷에 실패했습니다: ") + err_name(code));
    std::printf("Bad block : %u\n포맷이 성공적으로 끝났습니다\n", bad);
    return 0;
}

int card_ls(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}});
    CardVolume card;
    if (int rc = open_card(a, 1, false, "ls --image FILE.smc PATH", card, kRead)) return rc;
    std::string path;
    if (int rc = path_arg(a.plain()[0], path)) return rc;
    // The entries are collected first and printed after the check, so a failed listing prints only
    // its error and no partial table.
    std::vector<CardVolume::Entry> entries;
    if (int rc = result(card.list(path, entries), a.plain()[0], card)) return rc;
    for (const CardVolume::Entry& e : entries) {
        const sTIME& t = e.attr.time;
        // The five blanks are as wide as "<DIR>", which keeps the columns aligned; the name comes
        // last because its length varies.
        std::printf("%s 0x%02X %10u %04u-%02u-%02u %02u:%02u:%02u %s\n",
                    (e.attr.attr & ATTRIB_DIR) ? "<DIR>" : "     ", e.attr.attr, e.attr.size, t.year, t.month, t.day,
                    t.hour, t.min, t.sec, to_pc_name(e.name).c_str());
    }
    return 0;
}

int card_tree(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}});
    CardVolume card;
    if (int rc = open_card(a, 0, false, "tree --image FILE.smc", card, kRead)) return rc;
    std::vector<std::string> dirs;
    // There is no path argument to name in a failure line, so the root stands in for it.
    if (int rc = result(card.tree(dirs), "yx:\\", card)) return rc;
    for (const std::string& d : dirs) std::printf("%s\n", to_pc_name(d).c_str());
    return 0;
}

int card_mkdir(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}});
    CardVolume card;
    if (int rc = open_card(a, 1, false, "mkdir --image FILE.smc PATH", card)) return rc;
    const std::string& shown = a.plain()[0];
    std::string path;
    // Refuses a path without the "yx:" root before create_path() applies its rules. The directory
    // made is check.card, not `path`.
    if (int rc = path_arg(shown, path)) return rc;
    // The card utility's rules, on the name as the card stores it: a name
    // of more than 8 bytes would be cut to "TOOLON~1".
    const yx::card::PathCheck check = yx::card::create_path(shown);
    if (!check.ok()) return fail(shown + ": " + check.message + (check.detail.empty() ? "" : " (" + check.detail + ")"));
    int code = card.make_dir(check.card);
    // Tested ahead of the general case because here this code is reported as a parent path that
    // was not found.
    if (code == ERR_INVALID_PARAM) return fail(shown + ": 상위 경로를 찾을 수 없습니다 (" + err_name(code) + ")");
    if (code != SM_OK) return fail(shown + ": 오류가 있었습니다 (" + err_name(code) + ")");
    std::printf("모두 끝났습니다\n");
    return 0;
}

int card_rmdir(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}});
    CardVolume card;
    if (int rc = open_card(a, 1, false, "rmdir --image FILE.smc PATH", card)) return rc;
    std::string path;
    if (int rc = path_arg(a.plain()[0], path)) return rc;
    int code = card.remove_dir(path);
    // Unlike rm, which goes through result(), this line carries the code name without the volume's
    // detail.
    if (code != SM_OK) return fail(a.plain()[0] + ": 오류가 있었습니다 (" + err_name(code) + ")");
    std::printf("모두 끝났습니다\n");
    return 0;
}

int card_rm(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}});
    CardVolume card;
    if (int rc = open_card(a, 1, false, "rm --image FILE.smc PATH", card)) return rc;
    std::string path;
    if (int rc = path_arg(a.plain()[0], path)) return rc;
    return result(card.remove_file(path), a.plain()[0], card);
}

}  // namespace

int open_card(const ArgList& a, size_t plain, bool at_least, const char* usage, CardVolume& card,
              CardVolume::Access access) {
    // A parse error is reported before the word count, since the count means little once an option
    // was misread. With `plain` 2, three words pass if `at_least` is set and are refused
    // otherwise. Callers index plain() unchecked on the strength of this test.
    if (!a.ok()) return fail(a.error());
    const size_t n = a.plain().size();
    if (!a.has("--image") || (at_least ? n < plain : n != plain))
        return usage_error(std::string("usage: assetbench card ") + usage);
    std::string error;
    if (!card.open(a.value("--image"), error, access)) return fail(error);
    return 0;
}

bool card_path(const std::string& text, std::string& path, std::string& why) {
    const std::string p = yx::card::normalise_path(text);
    // The prefix is tested on the normalised text, so "YX:\DATA" passes; text shorter than three
    // characters simply compares unequal.
    if (p.compare(0, 3, "yx:") != 0) {
        why = yx::card::text::kRootPrefix;
        return false;
    }
    return yx::card::to_card_name(p, path, why);
}

// `card` is a reference and detail() is read in the body, so a call such as result(card.list(...),
// ..., card) sees the detail left by that operation. `what` must already be in PC form; only the
// detail is converted here.
int result(int code, const std::string& what, const CardVolume& card) {
    if (code == SM_OK) return 0;
    std::string line = what + ": " + err_name(code);
    if (!card.detail().empty()) line += "\n" + to_pc_name(card.detail());
    return fail(line);
}

int card_volume_info_lines(const std::string& image) {
    CardVolume card;
    std::string error;
    if (!card.open(image, error, kRead)) return fail(error);
    sVOL_INFO v;
    int code = card.volume_info(v);
    // An image that opens but whose volume gives no information is reported as an ordinary line
    // with status 0; only a failed open makes this function fail.
    if (code != SM_OK) {
        std::printf("volume: %s\n", err_name(code));
        return 0;
    }
    std::printf("volume: total %u used %u free %u bytes, bad clusters %u, %u sectors per cluster, sector %u\n",
                v.total_size, v.used_size, v.free_size, v.bad_cluster_num, v.sector_per_cluster, v.sector_size);
    return 0;
}

// The macro builds the variable's name from __LINE__, so each row needs a source line of its own.
AB_REGISTER_CARD_SUBCOMMAND("format", card_format);
AB_REGISTER_CARD_SUBCOMMAND("ls", card_ls);
AB_REGISTER_CARD_SUBCOMMAND("tree", card_tree);
AB_REGISTER_CARD_SUBCOMMAND("mkdir", card_mkdir);
AB_REGISTER_CARD_SUBCOMMAND("rmdir", card_rmdir);
AB_REGISTER_CARD_SUBCOMMAND("rm", card_rm);

}  // namespace ab
