// "assetbench card SUBCOMMAND --serial DEVICE [--baud N] ...": the card
// subcommands that the card protocol offers (format, tree, mkdir, rmdir,
// put), sent to a console over a serial line instead of a virtual card
// image. Output and exit status follow the --image forms; what only the
// console knows (the format's bad blocks) is replaced by its reply.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "card/card_names.h"
#include "card/card_paths.h"
#include "cli/cli_args.h"
#include "cli/cli_card.h"
#include "serial/card_protocol.h"
#include "serial/serial_link.h"
#include "serial/tty_line.h"
#include "yxstdio.h"

namespace ab {

namespace {

namespace ser = yx::serial;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Parses the options and checks the number of plain words.
int parse_line(const std::vector<std::string>& args, std::size_t plain, bool at_least, const char* usage,
               ArgList& a, int& baud) {
    a = ArgList(args, {{"--serial", 1}, {"--baud", 1}});
    if (!a.ok()) return fail(a.error());
    const std::size_t n = a.plain().size();
    if (!a.has("--serial") || (at_least ? n < plain : n != plain))
        return fail(std::string("usage: assetbench card ") + usage);
    long value = 115200;
    if (a.has("--baud") && (!parse_int(a.value("--baud"), value) || !ser::known_baud(static_cast<int>(value))))
        return usage_error("bad baud rate '" + a.value("--baud") + "' (" + ser::baud_list() + ")");
    baud = static_cast<int>(value);
    return 0;
}

int open_link(const ArgList& a, int baud, ser::CSerialLink& link) {
    return link.open(a.value("--serial"), baud) ? 0 : fail(link.error());
}

// Parses the options, checks the number of plain words and opens the line.
int open_line(const std::vector<std::string>& args, std::size_t plain, bool at_least, const char* usage,
              ArgList& a, ser::CSerialLink& link) {
    int baud = 0;
    if (int rc = parse_line(args, plain, at_least, usage, a, baud)) return rc;
    return open_link(a, baud, link);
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
    ser::Outcome o = ser::format_card(link);
    if (!o.ok() && !o.reason.empty() && !o.messages.empty()) o.messages.front().text += " (" + o.reason + ")";
    return report(o);
}

int serial_tree(const std::vector<std::string>& args) {
    ArgList a({}, {});
    ser::CSerialLink link;
    if (int rc = open_line(args, 0, false, "tree --serial DEVICE [--baud N]", a, link)) return rc;
    std::vector<std::string> dirs;
    const ser::Outcome o = ser::list_dirs(link, [&](const std::string& p) { dirs.push_back(p); });
    // The list's own end ("모두 끝났습니다") is not part of the tree.
    if (o.status != ser::Status::Ok) return fail(o.messages.front().text);
    for (const std::string& d : dirs) std::printf("%s\n", yx::card::to_pc_name(d).c_str());
    return 0;
}

// A refused path: its message, and which name broke the card name rule.
std::string refusal(const yx::card::PathCheck& p) {
    return p.detail.empty() ? p.message : p.message + " (" + p.detail + ")";
}

int serial_dir(const std::vector<std::string>& args, bool create) {
    ArgList a({}, {});
    ser::CSerialLink link;
    const char* usage = create ? "mkdir --serial DEVICE [--baud N] PATH" : "rmdir --serial DEVICE [--baud N] PATH";
    if (int rc = open_line(args, 1, false, usage, a, link)) return rc;
    const yx::card::PathCheck path =
        create ? yx::card::create_path(a.plain()[0]) : yx::card::remove_path(a.plain()[0]);
    if (!path.ok()) return fail(refusal(path));
    const ser::Outcome o = create ? ser::create_dir(link, path.card) : ser::remove_dir(link, path.card);
    return report(o, "모두 끝났습니다");
}

int serial_mkdir(const std::vector<std::string>& args) {
    return serial_dir(args, true);
}

int serial_rmdir(const std::vector<std::string>& args) {
    return serial_dir(args, false);
}

// What "put --image" and the card utility refuse before anything is sent:
// a name longer than 12 card bytes, a name that is not a legal card name,
// a missing file, and the same file (or the same card name) twice.
int check_put_files(const std::vector<std::string>& hosts, std::vector<ser::TransferFile>& files) {
    std::vector<std::string> paths, names;
    for (const std::string& host : hosts) {
        const std::string name = ser::file_name_of(host);
        std::string card, why;
        const bool legal = yx::card::pc_to_card_name(name, card, why);
        if (card.size() > MAX_FILE_NAME_LEN)
            return fail(name + ": 파일 이름은 " + std::to_string(MAX_FILE_NAME_LEN) + "자를 넘을 수 없습니다");
        struct stat st{};
        if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(host + ": 파일을 찾을 수 없습니다");
        if (!legal) return fail(host + "\n파일을 전송하는 도중 오류가 발생했습니다 (" + why + ")");
        const std::string path = lower(host), card_name = lower(card);
        for (std::size_t i = 0; i < paths.size(); ++i)
            if (paths[i] == path || names[i] == card_name) return fail(host + ": 이미 열려있는 파일입니다");
        paths.push_back(path);
        names.push_back(card_name);
        files.push_back({host});
    }
    return 0;
}

// Progress of a put on standard error: bytes and percent of the file on a
// terminal, else one line as each file starts.
class PutProgress {
public:
    PutProgress(const std::string& dir, const std::vector<ser::TransferFile>& files)
        : dir_(dir), files_(files), tty_(::isatty(2) == 1) {}
    void state(std::size_t i, ser::ItemState s) {
        current_ = i;
        shown_ = -1;
        if (s == ser::ItemState::Transferring && !tty_) {
            std::fprintf(stderr, "sending %s%s (%lld bytes)\n", dir_.c_str(), name(i).c_str(), size_of(i));
            std::fflush(stderr);
        }
        if (s != ser::ItemState::Transferring && tty_ && started_) {
            std::fputc('\n', stderr);
            started_ = false;
        }
    }
    void bytes(std::uint64_t sent, std::uint64_t size) {
        if (!tty_) return;
        const int percent = size ? static_cast<int>(sent * 100 / size) : 100;
        if (percent == shown_) return;
        shown_ = percent;
        started_ = true;
        std::fprintf(stderr, "\r%s%s %llu/%llu bytes %3d%%", dir_.c_str(), name(current_).c_str(),
                     static_cast<unsigned long long>(sent), static_cast<unsigned long long>(size), percent);
        std::fflush(stderr);
    }

private:
    std::string name(std::size_t i) const { return ser::file_name_of(files_[i].pc_path); }
    long long size_of(std::size_t i) const {
        struct stat st{};
        return ::stat(files_[i].pc_path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    }
    const std::string& dir_;
    const std::vector<ser::TransferFile>& files_;
    const bool tty_;
    std::size_t current_ = 0;
    int shown_ = -1;
    bool started_ = false;
};

int serial_put(const std::vector<std::string>& args) {
    ArgList a({}, {});
    ser::CSerialLink link;
    int baud = 0;
    if (int rc = parse_line(args, 2, true, "put --serial DEVICE [--baud N] DIR FILE...", a, baud)) return rc;
    const yx::card::PathCheck dir = yx::card::transfer_path(a.plain()[0]);
    if (!dir.ok()) return fail(refusal(dir));
    std::vector<ser::TransferFile> files;
    if (int rc = check_put_files({a.plain().begin() + 1, a.plain().end()}, files)) return rc;
    if (int rc = open_link(a, baud, link)) return rc;
    PutProgress progress(dir.path, files);
    ser::TransferObserver obs;
    obs.state = [&](std::size_t i, ser::ItemState s) {
        progress.state(i, s);
        if (s != ser::ItemState::Transferred) return;
        struct stat st{};
        ::stat(files[i].pc_path.c_str(), &st);
        std::printf("%s%s %lld\n", dir.path.c_str(), ser::file_name_of(files[i].pc_path).c_str(),
                    static_cast<long long>(st.st_size));
        std::fflush(stdout);
    };
    obs.bytes = [&](std::uint64_t sent, std::uint64_t size) { progress.bytes(sent, size); };
    ser::Outcome o = ser::transfer_files(link, dir.card, files, obs);
    if (!o.ok() && !o.reason.empty() && !o.messages.empty()) o.messages.front().text += " (" + o.reason + ")";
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
