// "assetbench card" subcommands on the FAT volume of a virtual card image:
// format, ls, tree, mkdir, rmdir, put, get, rm, export-fat, and the volume
// lines of "card info". Console paths are "yx:\dir\name". Every error
// prints the system's text or the storage result name and exits non-zero.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "card/card_census.h"
#include "card/card_volume.h"
#include "cli/cli_args.h"
#include "cli/cli_card.h"

namespace ab {

namespace {

using yx::card::CardVolume;
using yx::card::err_name;

// Opens --image and checks the option set; returns 0 when `card` is ready.
int open_card(const ArgList& a, size_t plain, const char* usage, CardVolume& card) {
    if (!a.ok()) return fail(a.error());
    if (!a.has("--image") || a.plain().size() != plain) return fail(std::string("usage: assetbench card ") + usage);
    std::string error;
    if (!card.open(a.value("--image"), error)) return fail(error);
    return 0;
}

// Console paths start with the drive "yx:".
int check_path(const std::string& path) {
    if (path.compare(0, 3, "yx:") != 0) return fail("ROOT 경로는 'yx:'로 시작합니다");
    return 0;
}

int result(int code, const std::string& what) {
    if (code == SM_OK) return 0;
    return fail(what + ": " + err_name(code));
}

bool read_host(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

bool write_host(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    return (bool)out;
}

int card_format(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}, {"--label", 1}, {"--rescue", 0}});
    CardVolume card;
    if (int rc = open_card(a, 0, "format --image FILE.smc [--label L] [--rescue]", card)) return rc;
    unsigned bad = 0;
    int code = card.format(a.value("--label"), a.has("--rescue"), bad);
    if (code != SM_OK) return fail(std::string("포맷에 실패했습니다: ") + err_name(code));
    std::printf("Bad block : %u\n포맷이 성공적으로 끝났습니다\n", bad);
    return 0;
}

int card_ls(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}});
    CardVolume card;
    if (int rc = open_card(a, 1, "ls --image FILE.smc PATH", card)) return rc;
    const std::string& path = a.plain()[0];
    if (int rc = check_path(path)) return rc;
    std::vector<CardVolume::Entry> entries;
    if (int rc = result(card.list(path, entries), path)) return rc;
    for (const CardVolume::Entry& e : entries) {
        const sTIME& t = e.attr.time;
        std::printf("%s 0x%02X %10u %04u-%02u-%02u %02u:%02u:%02u %s\n",
                    (e.attr.attr & ATTRIB_DIR) ? "<DIR>" : "     ", e.attr.attr, e.attr.size, t.year, t.month, t.day,
                    t.hour, t.min, t.sec, e.name.c_str());
    }
    return 0;
}

int card_tree(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}});
    CardVolume card;
    if (int rc = open_card(a, 0, "tree --image FILE.smc", card)) return rc;
    std::vector<std::string> dirs;
    if (int rc = result(card.tree(dirs), "yx:\\")) return rc;
    for (const std::string& d : dirs) std::printf("%s\n", d.c_str());
    return 0;
}

int card_mkdir(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}});
    CardVolume card;
    if (int rc = open_card(a, 1, "mkdir --image FILE.smc PATH", card)) return rc;
    const std::string& path = a.plain()[0];
    if (int rc = check_path(path)) return rc;
    int code = card.make_dir(path);
    if (code == ERR_INVALID_PARAM) return fail(path + ": 상위 경로를 찾을 수 없습니다 (" + err_name(code) + ")");
    if (code != SM_OK) return fail(path + ": 오류가 있었습니다 (" + err_name(code) + ")");
    std::printf("모두 끝났습니다\n");
    return 0;
}

int card_rmdir(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}});
    CardVolume card;
    if (int rc = open_card(a, 1, "rmdir --image FILE.smc PATH", card)) return rc;
    const std::string& path = a.plain()[0];
    if (int rc = check_path(path)) return rc;
    int code = card.remove_dir(path);
    if (code != SM_OK) return fail(path + ": 오류가 있었습니다 (" + err_name(code) + ")");
    std::printf("모두 끝났습니다\n");
    return 0;
}

int card_put(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}});
    if (a.ok() && a.plain().size() < 2) return fail("usage: assetbench card put --image FILE.smc DIR FILE...");
    CardVolume card;
    if (int rc = open_card(a, a.plain().size(), "put --image FILE.smc DIR FILE...", card)) return rc;
    const std::string& dir = a.plain()[0];
    if (int rc = check_path(dir)) return rc;
    for (size_t i = 1; i < a.plain().size(); ++i) {
        const std::string& host = a.plain()[i];
        const size_t slash = host.find_last_of('/');
        const std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
        if (name.size() > MAX_FILE_NAME_LEN) return fail(name + ": 파일 이름은 12자를 넘을 수 없습니다");
        std::vector<uint8_t> bytes;
        if (!read_host(host, bytes)) return fail(host + ": 파일을 찾을 수 없습니다");
        std::string stored;
        int code = card.put(dir, name, bytes, &stored);
        if (code != SM_OK) return fail(host + "\n파일을 전송하는 도중 오류가 발생했습니다 (" + err_name(code) + ")");
        std::printf("%s %zu\n", stored.c_str(), bytes.size());
    }
    std::printf("모두 전송했습니다\n");
    return 0;
}

int card_get(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}});
    CardVolume card;
    if (int rc = open_card(a, 2, "get --image FILE.smc PATH OUTFILE", card)) return rc;
    const std::string& path = a.plain()[0];
    if (int rc = check_path(path)) return rc;
    std::vector<uint8_t> bytes;
    if (int rc = result(card.get(path, bytes), path)) return rc;
    if (!write_host(a.plain()[1], bytes)) return fail(a.plain()[1] + ": 파일 쓰기 오류");
    return 0;
}

int card_rm(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}});
    CardVolume card;
    if (int rc = open_card(a, 1, "rm --image FILE.smc PATH", card)) return rc;
    const std::string& path = a.plain()[0];
    if (int rc = check_path(path)) return rc;
    return result(card.remove_file(path), path);
}

int card_export_fat(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}});
    CardVolume card;
    if (int rc = open_card(a, 1, "export-fat --image FILE.smc OUT.img", card)) return rc;
    std::vector<uint8_t> image;
    if (int rc = result(card.export_sectors(image), a.value("--image"))) return rc;
    if (!write_host(a.plain()[0], image)) return fail(a.plain()[0] + ": 파일 쓰기 오류");
    return 0;
}

}  // namespace

int card_volume_info_lines(const std::string& image) {
    CardVolume card;
    std::string error;
    if (!card.open(image, error)) return fail(error);
    sVOL_INFO v;
    int code = card.volume_info(v);
    if (code != SM_OK) {
        std::printf("volume: %s\n", err_name(code));
        return 0;
    }
    std::printf("volume: total %u used %u free %u bytes, bad clusters %u, %u sectors per cluster, sector %u\n",
                v.total_size, v.used_size, v.free_size, v.bad_cluster_num, v.sector_per_cluster, v.sector_size);
    return 0;
}

AB_REGISTER_CARD_SUBCOMMAND("format", card_format);
AB_REGISTER_CARD_SUBCOMMAND("ls", card_ls);
AB_REGISTER_CARD_SUBCOMMAND("tree", card_tree);
AB_REGISTER_CARD_SUBCOMMAND("mkdir", card_mkdir);
AB_REGISTER_CARD_SUBCOMMAND("rmdir", card_rmdir);
AB_REGISTER_CARD_SUBCOMMAND("put", card_put);
AB_REGISTER_CARD_SUBCOMMAND("get", card_get);
AB_REGISTER_CARD_SUBCOMMAND("rm", card_rm);
AB_REGISTER_CARD_SUBCOMMAND("export-fat", card_export_fat);

}  // namespace ab
