/*
 * Builds card images in temporary folders, reads them back, and supplies the two kinds of far end
 * a serial test talks to: a yxconsole process or a scripted thread on a pseudo-terminal. Image
 * helpers build on each other, from folder to blank image to formatted image, and throw when a
 * step fails, whereas the read-back helpers return false or an empty result. Both far ends publish
 * a device path for the link to open and are shut down by their destructors. FaultyLink sits on
 * the sending side and alters the stream once on its way through.
 */
#include "serial_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "card/card_image.h"
#include "card/card_volume.h"
#include "card/virtual_card.h"
#include "yxstdio.h"

extern char** environ;

namespace cardtest {

namespace {

// Every folder temp_dir() made, removed when the test program ends: the
// images in them are 16 MB or more each, and a run makes dozens.
class TempFolders {
public:
    // Runs during static destruction at a normal exit. The error code overload keeps a folder that
    // cannot be removed from throwing out of the destructor.
    ~TempFolders() {
        std::error_code ignored;
        for (const auto& dir : dirs_) std::filesystem::remove_all(dir, ignored);
    }
    void add(const std::string& dir) { dirs_.push_back(dir); }

private:
    std::vector<std::string> dirs_;
};

TempFolders& temp_folders() {
    static TempFolders folders;
    return folders;
}

}  // namespace

std::string temp_dir() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X characters in place, so
    // afterwards the string holds the real path.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/yxcard_XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    temp_folders().add(pattern);
    return pattern;
}

// The file name depends only on the model, so two images of one model need separate folders.
std::string blank_image(const std::string& dir, int model) {
    const std::string path = dir + "/card" + std::to_string(model) + ".smc";
    if (yx::card::create_image(path, 0, model) != yx::card::CreateResult::Ok)
        throw std::runtime_error("cannot create " + path);
    return path;
}

std::string formatted_image(const std::string& dir, int model) {
    const std::string path = blank_image(dir, model);
    yx::card::VirtualCard card;
    if (card.load(path) != yx::card::LoadResult::Ok || !card.format().ok())
        throw std::runtime_error("cannot format " + path);
    return path;
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes pattern(std::size_t n, unsigned seed) {
    Bytes v(n);
    // The same seed gives the same bytes in every run. The output is taken from bits 16 to 23
    // because the low bits of such a generator repeat quickly; bit 0 merely alternates.
    std::uint32_t x = seed * 2654435761u + 7;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return v;
}

bool card_file(const std::string& image, const std::string& console_path, Bytes& out) {
    // The YxFile calls are not handed this object, yet they work on the card it loads, so it must
    // stay in scope until the file is closed.
    yx::card::VirtualCard card;
    if (card.load(image) != yx::card::LoadResult::Ok) return false;
    F_HANDLE h = 0;
    if (YxFileOpen(console_path.c_str(), OPEN_R, &h) != SM_OK) return false;
    out.clear();
    std::uint8_t buf[4096];
    for (;;) {
        udword n = 0;
        const ERR_CODE err = YxFileRead(h, buf, sizeof buf, &n);
        // Appended before the error check, so bytes that came with a failing read are kept. The
        // function then still returns true; false means only that the load or the open failed.
        out.insert(out.end(), buf, buf + n);
        if (err != SM_OK || n == 0) break;
    }
    YxFileClose(h);
    return true;
}

std::vector<std::string> card_names(const std::string& image, const std::string& dir) {
    std::vector<std::string> names;
    yx::card::VirtualCard card;
    if (card.load(image) != yx::card::LoadResult::Ok) return names;
    udword num = 0;
    if (YxDirEnumNum(dir.c_str(), &num) != SM_OK || num == 0) return names;
    std::vector<YXDIRENTRY> list(num);
    udword got = 0;
    YxDirEnumList(dir.c_str(), 0, num, list.data(), &got);
    // Bounded by num as well as got, since the list has room for num entries only.
    for (udword i = 0; i < got && i < num; ++i) names.emplace_back(reinterpret_cast<const char*>(list[i].name));
    return names;
}

std::map<std::string, Bytes> card_snapshot(const std::string& image) {
    std::map<std::string, Bytes> all;
    yx::card::CardVolume card;
    std::string error;
    if (!card.open(image, error, yx::card::CardVolume::Access::ReadOnly)) return all;
    std::vector<std::string> dirs;
    card.tree(dirs);
    for (const std::string& d : dirs) {
        // Creates the key with no bytes, so that an empty directory also shows in the snapshot.
        all[d];
        std::vector<yx::card::CardVolume::Entry> entries;
        card.list(d, entries);
        for (const auto& e : entries)
            if (!(e.attr.attr & ATTRIB_DIR)) card.get(d + e.name, all[d + e.name]);
    }
    return all;
}

// YX_BINARY_DIR, or the build folder above this program's own folder
// (tests/ and bench/ sit beside bin/).
std::string binary_dir() {
    if (const char* b = std::getenv("YX_BINARY_DIR")) return b;
    // For a program at build/tests/x the first parent is build/tests and the second is build.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
}

Console::Console(const std::string& image, int stall_ms, const std::vector<std::string>& more,
                 const std::string& log) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    if (!log.empty()) posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    const std::string exe = binary_dir() + "/bin/yxconsole";
    const std::string stall = std::to_string(stall_ms);
    // The array borrows its pointers from exe, image, stall and more, which all outlive the spawn
    // call.
    std::vector<const char*> argv{exe.c_str(), "--image", image.c_str(), "--pty", "--timeout-ms", stall.c_str()};
    for (const std::string& m : more) argv.push_back(m.c_str());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, exe.c_str(), &fa, nullptr, const_cast<char**>(argv.data()), environ);
    // The parent's write end is closed right after this; while it stayed open, a console that
    // exits early would never show as end of file below.
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + exe);
    }
    // The first line is the pseudo-terminal's path.
    char c;
    // Each byte gets up to 10 seconds. Time-out, end of file and newline all end the loop.
    pollfd p{out[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') device_.push_back(c);
    ::close(out[0]);
    // A constructor that throws gets no destructor call, so the child has to be ended here.
    if (device_.empty()) {
        stop();
        throw std::runtime_error("yxconsole printed no device");
    }
}

Console::~Console() {
    stop();
}

// Clearing pid_ makes a second call harmless and keeps kill from getting -1, which addresses every
// process it may signal. The wait has no limit: a console held by SIGSTOP needs SIGCONT before a
// SIGTERM can end it.
int Console::stop(int sig) {
    if (pid_ <= 0) return -1;
    kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
}

void Console::send(int sig) {
    if (pid_ > 0) kill(pid_, sig);
}

// sent_ counts the caller's bytes, not the altered ones. With 12 sent and at_ = 13, a call of 4
// bytes covers numbers 12 to 15 and is spoiled at k = 1. arm() does not reset done_, so a link
// spoils its stream once at most.
bool FaultyLink::send_bytes(const std::uint8_t* p, std::size_t n) {
    if (done_ || fault_ == Fault::None || at_ >= sent_ + n) {
        sent_ += n;
        return inner_.send_bytes(p, n);
    }
    const std::size_t k = at_ - sent_;
    Bytes b(p, p + n);
    switch (fault_) {
        case Fault::Insert: b.insert(b.begin() + static_cast<std::ptrdiff_t>(k), value_); break;
        // Dropping from a one-byte call leaves nothing, and the inner link is then called with
        // length 0.
        case Fault::Drop: b.erase(b.begin() + static_cast<std::ptrdiff_t>(k)); break;
        // A value of 0 would change nothing, so bit 0 is flipped instead.
        case Fault::Flip: b[k] ^= value_ ? value_ : 1; break;
        case Fault::Burst: b.insert(b.begin() + static_cast<std::ptrdiff_t>(k), burst_.begin(), burst_.end()); break;
        case Fault::None: break;
    }
    done_ = true;
    sent_ += n;
    return inner_.send_bytes(b.data(), b.size());
}

ScriptedPeer::ScriptedPeer(Script script) {
    termios raw{};
    cfmakeraw(&raw);
    char name[256];
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
    device_ = name;
    // Programs the test starts must not hold the pair open: a console on
    // the slave would never see the master close.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Non-blocking calls let read and write come back to their loops and notice stop_.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Started last, because the script uses the descriptors and the device path at once.
    thread_ = std::thread([this, script] { script(*this); });
}

void ScriptedPeer::finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

ScriptedPeer::~ScriptedPeer() {
    // The thread must have ended before the descriptors it uses are closed.
    finish();
    ::close(master_);
    ::close(slave_);
}

// Only idle rounds count, 5 ms each: a limit of 50 allows ten polls without data. The request caps
// each read, so later bytes stay in the terminal for the next call.
Bytes ScriptedPeer::read(std::size_t n, int limit_ms) {
    Bytes got;
    int waited = 0;
    while (got.size() < n && waited < limit_ms && !stop_) {
        std::uint8_t buf[512];
        const ssize_t r = ::read(master_, buf, std::min(sizeof buf, n - got.size()));
        if (r > 0) {
            got.insert(got.end(), buf, buf + r);
            continue;
        }
        pollfd p{master_, POLLIN, 0};
        poll(&p, 1, 5);
        waited += 5;
    }
    received.insert(received.end(), got.begin(), got.end());
    return got;
}

// Has no time limit: a full terminal buffer is polled until the other side reads or stop_ is set,
// which abandons the rest.
void ScriptedPeer::write(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && !stop_) {
        const ssize_t w = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            continue;
        }
        pollfd p{master_, POLLOUT, 0};
        poll(&p, 1, 5);
    }
}

}  // namespace cardtest
