// "assetbench card SUBCOMMAND --serial DEVICE [--baud N] ...": the card
// subcommands that the card protocol offers (format, tree, mkdir, rmdir,
// put), sent to a console over a serial line instead of a virtual card
// image. Output and exit status follow the --image forms; what only the
// console knows (the format's bad blocks) is replaced by its reply.
#include <cstdio>
#include <sys/stat.h>

#include "card/card_paths.h"
#include "cli/cli_args.h"
#include "cli/cli_card.h"
#include "serial/card_protocol.h"
#include "serial/serial_link.h"

namespace ab {

namespace {

namespace ser = yx::serial;

// Parses the options, checks the number of plain words and opens the line.
int open_line(const std::vector<std::string>& args, std::size_t plain, bool at_least, const char* usage,
              ArgList& a, ser::CSerialLink& link) {
    a = ArgList(args, {{"--serial", 1}, {"--baud", 1}});
    if (!a.ok()) return fail(a.error());
    const std::size_t n = a.plain().size();
    if (!a.has("--serial") || (at_least ? n < plain : n != plain))
        return fail(std::string("usage: assetbench card ") + usage);
    long baud = 115200;
    if (a.has("--baud") && (!parse_int(a.value("--baud"), baud) || baud <= 0))
        return fail("bad baud rate '" + a.value("--baud") + "'");
    if (!link.open(a.value("--serial"), static_cast<int>(baud))) return fail(link.error());
    return 0;
}

// The outcome's messages: all on stdout when it went well, else the last
// on stderr with status 1.
int report(const ser::Outcome& o, const char* success_line = nullptr) {
    if (!o.ok()) {
        for (std::size_t i = 0; i + 1 < o.messages.size(); ++i) std::fprintf(stderr, "%s\n", o.messages[i].text.c_str());
        return fail(o.messages.empty() ? "failed" : o.messages.front().text);
    }
    if (success_line) std::printf("%s\n", success_line);
    else
        for (const ser::Message& m : o.messages) std::printf("%s\n", m.text.c_str());
    return 0;
}

int serial_format(const std::vector<std::string>& args) {
    ArgList a({}, {});
    ser::CSerialLink link;
    if (int rc = open_line(args, 0, false, "format --serial DEVICE [--baud N]", a, link)) return rc;
    return report(ser::format_card(link));
}

int serial_tree(const std::vector<std::string>& args) {
    ArgList a({}, {});
    ser::CSerialLink link;
    if (int rc = open_line(args, 0, false, "tree --serial DEVICE [--baud N]", a, link)) return rc;
    std::vector<std::string> dirs;
    const ser::Outcome o = ser::list_dirs(link, [&](const std::string& p) { dirs.push_back(p); });
    // The list's own end ("모두 끝났습니다") is not part of the tree.
    if (o.status != ser::Status::Ok) return fail(o.messages.front().text);
    for (const std::string& d : dirs) std::printf("%s\n", d.c_str());
    return 0;
}

int serial_dir(const std::vector<std::string>& args, bool create) {
    ArgList a({}, {});
    ser::CSerialLink link;
    const char* usage = create ? "mkdir --serial DEVICE [--baud N] PATH" : "rmdir --serial DEVICE [--baud N] PATH";
    if (int rc = open_line(args, 1, false, usage, a, link)) return rc;
    const yx::card::PathCheck path =
        create ? yx::card::create_path(a.plain()[0]) : yx::card::remove_path(a.plain()[0]);
    if (!path.ok()) return fail(path.message);
    const ser::Outcome o = create ? ser::create_dir(link, path.path) : ser::remove_dir(link, path.path);
    return report(o, "모두 끝났습니다");
}

int serial_mkdir(const std::vector<std::string>& args) {
    return serial_dir(args, true);
}

int serial_rmdir(const std::vector<std::string>& args) {
    return serial_dir(args, false);
}

int serial_put(const std::vector<std::string>& args) {
    ArgList a({}, {});
    ser::CSerialLink link;
    if (int rc = open_line(args, 2, true, "put --serial DEVICE [--baud N] DIR FILE...", a, link)) return rc;
    const yx::card::PathCheck dir = yx::card::transfer_path(a.plain()[0]);
    if (!dir.ok()) return fail(dir.message);
    std::vector<ser::TransferFile> files;
    for (std::size_t i = 1; i < a.plain().size(); ++i) {
        const std::string& host = a.plain()[i];
        struct stat st{};
        if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(host + ": 파일을 찾을 수 없습니다");
        files.push_back({host});
    }
    const ser::Outcome o = ser::transfer_files(link, dir.path, files, {
        [&](std::size_t i, ser::ItemState s) {
            if (s != ser::ItemState::Transferred) return;
            struct stat st{};
            ::stat(files[i].pc_path.c_str(), &st);
            std::printf("%s%s %lld\n", dir.path.c_str(), ser::file_name_of(files[i].pc_path).c_str(),
                        static_cast<long long>(st.st_size));
        },
        nullptr, nullptr});
    return report(o);
}

const CardSubcommand kSerialRows[] = {
    {"format", serial_format}, {"tree", serial_tree}, {"mkdir", serial_mkdir},
    {"rmdir", serial_rmdir},   {"put", serial_put},
};

int not_on_serial(const std::vector<std::string>&) {
    return fail("this card subcommand works on --image only; over --serial: format, tree, mkdir, rmdir, put");
}

}  // namespace

const CardSubcommand* card_serial_subcommand(const std::string& name, const std::vector<std::string>& args) {
    bool serial = false;
    for (const std::string& w : args) serial = serial || w == "--serial";
    if (!serial) return nullptr;
    for (const CardSubcommand& row : kSerialRows)
        if (name == row.name) return &row;
    static const CardSubcommand refused{"", not_on_serial};
    return &refused;
}

}  // namespace ab
