// "assetbench card put" and "card get" on a virtual card image: PC files
// and, with -r, folders onto the card and back. PC names are UTF-8 and
// become KS C 5601 8.3 names on the card; a name that is not 8.3 is refused
// with the reason (--as NAME stores a single file under another name), an
// existing card file is kept unless --replace is given.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "card/card_census.h"
#include "card/card_names.h"
#include "card/card_volume.h"
#include "cli/cli_args.h"
#include "cli/cli_card.h"
#include "cli/cli_card_image.h"
#include "cli/program_frame.h"
#include "fileio/mapped_file.h"
#include "fileio/replacing_file.h"

namespace ab {

namespace {

using yx::card::CardVolume;
using yx::card::err_name;
using yx::card::to_pc_name;

const char kPutUsage[] = "put --image FILE.smc [--replace] [-r] [--as NAME] DIR FILE...";
// Files listed together on the card: each batch costs the FAT and
// directory rewrites of one file.
constexpr size_t kPutBatch = 64;
// PC files from this size on go to the card from a mapping of the file:
// below it, mapping costs more than the copy it spares.
constexpr off_t kMapFrom = 256 * 1024;
const char kGetUsage[] = "get --image FILE.smc [-r] PATH OUT";

std::string base_name(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_dir(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Names in a PC folder, sorted, without "." and "..".
bool folder_names(const std::string& dir, std::vector<std::string>& names) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return true;
}

struct Putter {
    CardVolume& card;
    CardVolume::PutOptions options;

    // The card form of a PC name; 0 when it is a legal card name.
    int card_name(const std::string& pc, std::string& name) {
        std::string why;
        if (yx::card::pc_to_card_name(pc, name, why)) return 0;
        const std::string over = name.size() > MAX_FILE_NAME_LEN ? "파일 이름은 12자를 넘을 수 없습니다: " : "";
        return fail(over + why + "; store it under another name with --as NAME");
    }

    int file(const std::string& host, const std::string& dir, const std::string& pc_name) {
        std::string name;
        if (int rc = card_name(pc_name, name)) return rc;
        std::FILE* f = std::fopen(host.c_str(), "rb");
        struct stat st{};
        if (!f || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
            if (f) std::fclose(f);
            return fail(host + ": 파일을 찾을 수 없습니다");
        }
        // A long file's bytes go to the card from a mapping of it; a short
        // one, or one that cannot be mapped, is read a piece at a time.
        yx::MappedFile mapped;
        int code;
        if (st.st_size >= kMapFrom && mapped.open(fileno(f), (size_t)st.st_size, lost_bytes(host, name))) {
            code = card.put_bytes(dir, name, mapped.data(), mapped.size(), options);
        } else {
            auto source = [&](uint8_t* buf, size_t n) { return std::fread(buf, 1, n, f); };
            code = card.put_from(dir, name, (uint64_t)st.st_size, source, options);
        }
        mapped.close();
        std::fclose(f);
        return code == SM_OK ? 0 : failed(host, code);
    }

    static std::string failure_text(const std::string& what, int code, const std::string& detail) {
        std::string line = what + "\n파일을 전송하는 도중 오류가 발생했습니다 (" + err_name(code) + ")";
        if (!detail.empty()) line += "\n" + to_pc_name(detail);
        return line;
    }

    int failed(const std::string& what, int code) { return fail(failure_text(what, code, card.detail())); }

    // What a put says when the PC file loses bytes while it is read: the
    // failure of a file that could not be read whole.
    static std::string lost_bytes(const std::string& host, const std::string& name) {
        return yx::cli::error_lines("assetbench",
                                    failure_text(host, ERR_INTERNAL, name + ": the PC file could not be read whole"));
    }

    // Lists the files put so far; each is printed as it is listed. A
    // failure names the card file it stopped at.
    int settle() {
        const int code = card.list_puts();
        if (code == SM_OK) return 0;
        return fail(to_pc_name(card.detail()) + "\n파일을 전송하는 도중 오류가 발생했습니다 (" + err_name(code) + ")");
    }

    // A PC folder as a card directory of the same name below `dir`, with
    // everything in it.
    int folder(const std::string& host, const std::string& dir) {
        std::string name;
        if (int rc = card_name(base_name(host), name)) return rc;
        const std::string sub = (dir.back() == '\\' ? dir : dir + "\\") + name;
        if (int rc = settle()) return rc;  // a file of that name may be pending
        YXFILEATTR attr{};
        if (YxFileAttr(sub.c_str(), &attr) != SM_OK || !(attr.attr & ATTRIB_DIR)) {
            const int code = card.make_dir(sub);
            if (code != SM_OK) return fail(to_pc_name(sub) + ": 오류가 있었습니다 (" + err_name(code) + ")");
        }
        std::vector<std::string> names;
        if (!folder_names(host, names)) return fail(host + ": 파일을 찾을 수 없습니다");
        for (const std::string& n : names) {
            const std::string child = host + "/" + n;
            if (int rc = is_dir(child) ? folder(child, sub) : file(child, sub, n)) return rc;
        }
        return 0;
    }
};

int card_put(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}, {"--replace", 0}, {"-r", 0}, {"--as", 1}});
    CardVolume card;
    if (int rc = open_card(a, 2, true, kPutUsage, card)) return rc;
    if (a.has("--as") && a.plain().size() != 2)
        return usage_error("--as NAME names one file; usage: assetbench card " + std::string(kPutUsage));
    std::string dir, why;
    if (!card_path(a.plain()[0], dir, why)) return fail(why);
    Putter put{card, {}};
    put.options.replace = a.has("--replace");
    card.batch_puts(kPutBatch, [](const std::string& path, uint64_t size) {
        std::printf("%s %lld\n", to_pc_name(path).c_str(), (long long)size);
    });
    // What was put before a failure stays on the card, and is listed and
    // shown before the command ends.
    auto put_all = [&]() {
        for (size_t i = 1; i < a.plain().size(); ++i) {
            const std::string& host = a.plain()[i];
            if (is_dir(host)) {
                if (!a.has("-r")) return fail(host + ": a folder; copy it with -r");
                if (a.has("--as")) return usage_error("--as names a file, not a folder");
                if (int rc = put.folder(host, dir)) return rc;
                continue;
            }
            if (int rc = put.file(host, dir, a.has("--as") ? a.value("--as") : base_name(host))) return rc;
        }
        return 0;
    };
    if (int rc = put_all()) {
        card.list_puts();
        return rc;
    }
    if (int rc = put.settle()) return rc;
    std::printf("모두 전송했습니다\n");
    return 0;
}

// One card file into a PC file, written whole or not at all.
int get_file(CardVolume& card, const std::string& path, const std::string& out) {
    yx::ReplacingFile target;
    std::FILE* f = target.open(out);
    if (!f) return fail(out + ": 파일 쓰기 오류");
    const int code = card.get_to(path, {}, [&](const uint8_t* p, size_t n) { return std::fwrite(p, 1, n, f) == n; });
    if (int rc = result(code, to_pc_name(path), card)) return rc;
    if (!target.commit()) return fail(out + ": 파일 쓰기 오류");
    return 0;
}

// A card directory into a PC folder of its own (created when missing).
int get_folder(CardVolume& card, const std::string& dir, const std::string& out) {
    if (::mkdir(out.c_str(), 0777) != 0 && errno != EEXIST) return fail(out + ": 파일 쓰기 오류");
    std::vector<CardVolume::Entry> entries;
    if (int rc = result(card.list(dir, entries), to_pc_name(dir), card)) return rc;
    const std::string base = dir.back() == '\\' ? dir : dir + "\\";
    for (const CardVolume::Entry& e : entries) {
        if (e.name == "." || e.name == ".." || (e.attr.attr & 0x08)) continue;
        const std::string pc = out + "/" + to_pc_name(e.name);
        const int rc = (e.attr.attr & ATTRIB_DIR) ? get_folder(card, base + e.name, pc) : get_file(card, base + e.name, pc);
        if (rc) return rc;
    }
    return 0;
}

int card_get(const std::vector<std::string>& args) {
    ArgList a(args, {{"--image", 1}, {"-r", 0}});
    CardVolume card;
    if (int rc = open_card(a, 2, false, kGetUsage, card, CardVolume::Access::ReadOnly)) return rc;
    std::string path, why;
    if (!card_path(a.plain()[0], path, why)) return fail(why);
    std::string out = a.plain()[1];
    if (a.has("-r")) return get_folder(card, path, out);
    // Into an existing folder: under the card file's own name.
    if (is_dir(out)) out += "/" + to_pc_name(path.substr(path.find_last_of('\\') + 1));
    return get_file(card, path, out);
}

}  // namespace

AB_REGISTER_CARD_SUBCOMMAND("put", card_put);
AB_REGISTER_CARD_SUBCOMMAND("get", card_get);

}  // namespace ab
