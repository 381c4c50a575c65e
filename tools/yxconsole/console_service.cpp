#include "console_service.h"

#include <cstdio>
#include <vector>

#include "console_names.h"
#include "yxstdio.h"
#include "yxstdio/mediafat/mediafat_internal.h"

namespace yxconsole {

namespace {

constexpr std::size_t kBlock = 32768;
constexpr std::size_t kMaxWirePath = 255;

// Requests and replies of the protocol.
enum : std::uint8_t {
    kFormat = 0x80, kFormatStarted = 0x81, kFormatDone = 0x82,
    kList = 0x90, kDirEntry = 0x91, kDirEnd = 0x92,
    kCreate = 0xA0, kCreated = 0xA1,
    kRemove = 0xB0, kRemoved = 0xB1,
    kTransfer = 0xD0, kReady = 0xD1, kSendLength = 0xD2, kSendBlock = 0xD3, kStored = 0xD4,
    kNextFile = 0xD5, kEndTransfer = 0xD6, kSendSize = 0xD7,
    kExists = 0xFD, kMissing = 0xFE,
    // Not one of the replies the PC waits for, so any PC ends the file
    // there; a PC that knows it reports that the card is full.
    kNoRoom = 0xFC,
};

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool is_root(const std::string& p) {
    return p.size() <= 4;  // "yx:" or "yx:\" once valid_path passed
}

bool is_dir(const std::string& path) {
    if (is_root(path)) return true;
    YXFILEATTR a{};
    return YxFileAttr(path.c_str(), &a) == SM_OK && (a.attr & ATTRIB_DIR);
}

bool exists(const std::string& path) {
    YXFILEATTR a{};
    return YxFileAttr(path.c_str(), &a) == SM_OK;
}

std::string without_backslash(std::string p) {
    if (!p.empty() && p.back() == '\\') p.pop_back();
    return p;
}

// Subdirectories of `dir` ("...\"), each with its trailing backslash.
std::vector<std::string> subdirs(const std::string& dir) {
    std::vector<std::string> out;
    udword num = 0;
    if (YxDirEnumNum(dir.c_str(), &num) != SM_OK || num == 0) return out;
    std::vector<YXDIRENTRY> list(num);
    udword got = 0;
    YxDirEnumList(dir.c_str(), 0, num, list.data(), &got);
    for (udword i = 0; i < got && i < num; ++i) {
        std::string name(reinterpret_cast<const char*>(list[i].name), sizeof(list[i].name));
        name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
        if (name.empty() || name[0] == '.') continue;
        const std::string path = dir + lower(name);
        if (path.size() + 1 <= kMaxWirePath && is_dir(path)) out.push_back(path + "\\");
    }
    return out;
}

// The reply that tells the PC why a card operation failed.
std::uint8_t reply_for(ERR_CODE err) {
    switch (err) {
        case ERR_NO_EMPTY_CLUSTER:
        case ERR_OUT_OF_ROOT_ENTRY:
        case ERR_NO_EMPTY_BLOCK: return kNoRoom;
        case ERR_FILE_EXIST: return kExists;
        default: return kMissing;
    }
}

}  // namespace

void Service::log(const std::string& what) {
    if (opt_.verbose) std::fprintf(stderr, "yxconsole: %s\n", what.c_str());
}

void Service::serve() {
    while (!line_.stopped()) {
        const int b = line_.get(-1);
        if (b >= 0) {
            handle(static_cast<std::uint8_t>(b));
            if (!line_.stopped()) log("listening");
        } else if (line_.hung_up()) {
            return;  // the line itself is gone
        }
    }
}

void Service::handle(std::uint8_t request) {
    switch (request) {
        case kFormat: format(); break;
        case kList: list(); break;
        case kCreate: create_dir(); break;
        case kRemove: remove_dir(); break;
        case kTransfer: transfer(); break;
        default: stray(request); break;
    }
}

// A byte that starts no request is noise, and so is whatever follows it
// until the line is quiet: a request among it is not whole.
void Service::stray(std::uint8_t byte) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    log(std::string("stray byte ") + hex + ", dropped with what follows");
    settle_line();
}

// True when nothing follows the request within the settle time: the PC
// sends nothing after a request until it has a reply, so a request with
// bytes behind it was spoilt on the way (or is a stray byte before one).
bool Service::alone() {
    return !line_.pending(opt_.settle_ms);
}

// Drops what the line still carries until it has been quiet for the quiet
// period. Nothing happens once the PC has hung up or a stop came.
void Service::settle_line() {
    if (!line_.hung_up() && !line_.stopped()) line_.drain(opt_.quiet_ms);
}

// Refuses a request with `reply`, its failure reply: what the line still
// carries goes first, so that the reply tells the PC the console listens
// again. Nothing is sent once the PC has hung up or a stop came.
void Service::refuse(std::uint8_t reply, const std::string& why) {
    if (line_.hung_up() || line_.stopped()) {
        log(std::string(line_.stopped() ? "stopped " : "PC hung up ") + why);
        return;
    }
    log("refused: " + why);
    settle_line();
    if (reply) line_.put(reply);
}

// A transfer that went wrong ends as a refusal: whatever the PC sent that
// was not taken yet (file data among it, where a 0x80 would read as
// "format") is dropped until the line is quiet; `reply` (0: none) then
// tells a waiting PC that the file failed.
void Service::abandon(std::uint8_t reply, const std::string& why) {
    refuse(reply, "transfer abandoned: " + why);
}

// The PC sends nothing while it waits for a reply; a byte that is there
// before the reply goes out was never meant for this step (a byte
// inserted, or a length spoilt on the way), so the exchange is off by
// that much. Before a file is stored the console also gives a late byte
// `grace_ms` to arrive: this is the last moment at which it can refuse.
bool Service::overrun(int grace_ms) {
    if (!line_.pending(grace_ms)) return false;
    log("bytes beyond what the exchange allows");
    return true;
}

// A length byte and that many bytes. The PC sends them in one go behind
// the request byte, so each may trail the one before by the gap at most;
// false when the sender stops.
bool Service::read_text(std::string& out) {
    const int n = line_.get(opt_.gap_ms);
    if (n < 0) return false;
    out.assign(static_cast<std::size_t>(n), '\0');
    return line_.get_bytes(reinterpret_cast<std::uint8_t*>(out.data()), out.size(), opt_.gap_ms);
}

// A request with a path (mkdir, rmdir, a transfer): whole, alone and a
// valid card path, or refused with `reply` and false.
bool Service::read_path_request(const char* what, bool dir_form, std::uint8_t reply, std::string& path) {
    if (!read_text(path)) {
        refuse(reply, std::string("sender stopped in a ") + what + " request");
        return false;
    }
    if (!alone()) {
        refuse(reply, std::string("bytes behind a ") + what + " request");
        return false;
    }
    if (dir_form) {
        if (path.empty() || path.back() != '\\') path.push_back('\\');
    } else {
        path = without_backslash(path);
    }
    log(std::string(what) + " " + path);
    if (!valid_path(path, dir_form) || (!dir_form && is_root(path))) {
        refuse(reply, "not a card path of legal names");
        return false;
    }
    return true;
}

// Format destroys everything on the card, so it is carried out only when
// the console was started to allow it, and only for a request byte that
// stands alone.
void Service::format() {
    if (!alone()) return refuse(kMissing, "bytes behind a format request");
    if (!opt_.allow_format) {
        std::fprintf(stderr, "yxconsole: format refused: started without --allow-format\n");
        line_.put(kMissing);
        return;
    }
    log("format");
    line_.put(kFormatStarted);
    udword bad = 0;
    const ERR_CODE err = YxFormat("yx:", FORMAT_NORMAL, &bad);
    line_.put(err == SM_OK ? kFormatDone : kMissing);
}

// Every directory, parents before children, the root first.
void Service::list() {
    if (!alone()) return refuse(kMissing, "bytes behind a list request");
    log("list");
    std::vector<std::string> todo{"yx:\\"};
    for (std::size_t i = 0; i < todo.size(); ++i) {
        const std::string& p = todo[i];
        std::vector<std::uint8_t> entry{kDirEntry, static_cast<std::uint8_t>(p.size())};
        entry.insert(entry.end(), p.begin(), p.end());
        if (!line_.put_bytes(entry.data(), entry.size())) return;
        for (const std::string& d : subdirs(p)) todo.push_back(d);
    }
    line_.put(kDirEnd);
}

void Service::create_dir() {
    std::string path;
    if (!read_path_request("create", false, kMissing, path)) return;
    if (exists(path)) {
        line_.put(kExists);
        return;
    }
    line_.put(YxDirCreate(path.c_str(), NOT_IF_EXIST) == SM_OK ? kCreated : kMissing);
}

void Service::remove_dir() {
    std::string path;
    if (!read_path_request("remove", false, kMissing, path)) return;
    if (!is_dir(path)) {
        line_.put(kMissing);
        return;
    }
    line_.put(YxDirRemove(path.c_str(), ALWAYS_DELETE) == SM_OK ? kRemoved : kMissing);
}

// 0xD0 path; then per file: 0xD1, name, 0xD7, size, blocks, 0xD4; the PC
// ends with 0xD6 or asks for another file with 0xD5. A target directory
// that the transfer made is removed again when no file came into it.
void Service::transfer() {
    std::string dir;
    if (!read_path_request("transfer into", true, kMissing, dir)) return;
    const std::string bare = without_backslash(dir);
    // A missing target is made when its parent is there.
    bool made = false;
    if (!is_dir(bare)) {
        if (exists(bare) || YxDirCreate(bare.c_str(), NOT_IF_EXIST) != SM_OK)
            return refuse(kMissing, "target directory missing");
        made = true;
    }
    bool stored = false;
    for (;;) {
        line_.put(kReady);
        if (!receive_file(dir)) break;
        stored = true;
        const int next = line_.get(opt_.stall_ms);
        if (next == kEndTransfer) break;
        // Anything but "another file" here means the two ends disagree.
        if (next != kNextFile) {
            abandon(next < 0 ? 0 : kMissing, "no end of the transfer");
            break;
        }
        if (overrun(0)) {
            abandon(kMissing, "bytes behind a request for another file");
            break;
        }
    }
    if (made && !stored) YxDirRemove(bare.c_str(), NOT_IF_NOT_EMPTY);
}

// Asks for the next block length. While more of the file is due, the
// request for the block's bytes goes with it: the console has room for a
// whole block before it knows how long the block is, and the PC takes that
// second reply the moment it has sent the length, instead of waiting for
// it to cross the line and back.
void Service::ask_for_block(bool more_due) {
    const std::uint8_t ask[2] = {kSendLength, kSendBlock};
    line_.put_bytes(ask, more_due ? 2 : 1);
}

// `count` bytes the PC sends in answer to a reply: the first within the
// stall period, the rest in one go behind it.
bool Service::get_answer(std::uint8_t* out, std::size_t count) {
    const int first = line_.get(opt_.stall_ms);
    if (first < 0) return false;
    out[0] = static_cast<std::uint8_t>(first);
    return line_.get_bytes(out + 1, count - 1, opt_.gap_ms);
}

// One file into `dir`. False when it did not arrive whole; the exchange
// then ends. The file is written unlisted: its data and FAT go to the card
// first and its directory entry only once it is whole, so a console
// stopped hard on the way (a power cut, SIGKILL) leaves no file at all.
bool Service::receive_file(const std::string& dir) {
    std::uint8_t length = 0;
    if (!get_answer(&length, 1)) {
        abandon(kMissing, "before a file name");
        return false;
    }
    std::string name(length, '\0');
    if (!line_.get_bytes(reinterpret_cast<std::uint8_t*>(name.data()), name.size(), opt_.gap_ms)) {
        abandon(kMissing, "inside a file name");
        return false;
    }
    const std::string target = dir + name;
    if (!valid_83(name) || target.size() >= kMaxPath) {
        abandon(kMissing, "not a legal card name");
        return false;
    }
    if (overrun(opt_.settle_ms)) {
        abandon(kMissing, "after a file name");
        return false;
    }
    if (exists(target)) {
        abandon(kExists, "file exists: " + target);
        return false;
    }
    line_.put(kSendSize);
    std::uint8_t four[4];
    if (!get_answer(four, 4)) {
        abandon(kMissing, "before a file size");
        return false;
    }
    const std::uint32_t size = four[0] | four[1] << 8 | four[2] << 16 | static_cast<std::uint32_t>(four[3]) << 24;
    log("file " + target + " of " + std::to_string(size) + " bytes");
    udword total = 0, used = 0, free = 0;
    if (YxVolumeInfo("yx:", &total, &used, &free) == SM_OK && free < size) {
        abandon(kNoRoom, "no room for " + std::to_string(size) + " bytes");
        return false;
    }

    F_HANDLE h = 0;
    const ERR_CODE created = sm_CreateFileUnlisted(target.c_str(), NOT_IF_EXIST, &h);
    if (created != SM_OK) {
        abandon(reply_for(created), "cannot create the file");
        return false;
    }
    // The unlisted file goes first, so that neither a stop nor a PC that
    // never comes back leaves anything of it on the card.
    auto give_up = [&](std::uint8_t reply, const char* why) {
        sm_AbandonFile(h);
        abandon(reply, why);
        return false;
    };
    std::vector<std::uint8_t> block(kBlock);
    std::uint32_t received = 0;
    std::size_t unwritten = 0;  // bytes of the last block not on the card yet
    for (;;) {
        if (overrun(0)) return give_up(kMissing, "after a block");
        ask_for_block(received < size);
        // The last block goes to the card while the request travels and the
        // PC answers it; a failure answers the length that comes back.
        const ERR_CODE written = unwritten ? YxFileWrite(h, block.data(), static_cast<udword>(unwritten)) : SM_OK;
        unwritten = 0;
        std::uint8_t two[2];
        if (!get_answer(two, 2)) return give_up(kMissing, "before a block length");
        if (written != SM_OK) return give_up(reply_for(written), "write failed");
        const std::size_t n = two[0] | two[1] << 8;
        if (n == 0) break;
        if (n > kBlock || n > size - received) return give_up(kMissing, "block longer than announced");
        if (!line_.get_bytes(block.data(), n, opt_.gap_ms)) return give_up(kMissing, "inside a block");
        unwritten = n;
        received += static_cast<std::uint32_t>(n);
    }
    if (received != size) return give_up(kMissing, "file shorter than announced");
    // A byte that trails the last length is waited for before the file is
    // listed: one that comes within the grace drops it.
    if (overrun(opt_.late_byte_ms)) return give_up(kMissing, "after the end of a file");
    const ERR_CODE closed = YxFileClose(h);
    if (closed != SM_OK) {
        abandon(reply_for(closed), "close failed");
        return false;
    }
    line_.put(kStored);
    return true;
}

}  // namespace yxconsole
