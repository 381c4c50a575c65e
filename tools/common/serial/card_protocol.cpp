/*
 * Runs the PC side of a byte-wise request and reply exchange over a ByteLink: formatting a card,
 * listing, creating and removing directories, and sending files. Each operation drops stale bytes,
 * sends its request and reads answers through wait_byte, whose result is a byte value or a
 * negative marker; single and nothing turn that into an Outcome. transfer_files walks the file
 * list and talks between files, while send_file runs the handshake inside one file and returns a
 * FileEnd for reason_of to put into words. The calls block their thread, and their limits are
 * scaled by one process-wide factor.
 */
#include "serial/card_protocol.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "card/card_names.h"

namespace yx::serial {

namespace {

constexpr int kPollMs = 5;
// kWritePiece is a multiple of this and kBlockBytes a multiple of kWritePiece, so progress steps
// line up with piece ends: a full block is 8 pieces of 16 steps.
constexpr std::size_t kProgressEvery = 256;
constexpr std::size_t kWritePiece = 4096;

double initial_scale() {
    const char* env = std::getenv("YX_SERIAL_TIME_SCALE");
    const double v = env ? std::strtod(env, nullptr) : 1.0;
    // strtod gives 0 for text that is no number, so such a value, like zero or a negative one,
    // falls back to 1.
    return v > 0 ? v : 1.0;
}

std::atomic<double>& scale_ref() {
    // Built on first use, so the environment variable is read once; later changes go through
    // set_time_scale. It is atomic because the factor may be set on one thread while another is
    // waiting.
    static std::atomic<double> scale{initial_scale()};
    return scale;
}

int scaled(int ms) {
    const double v = ms * time_scale();
    // At least 1 ms remains however small the factor is, so no limit becomes zero: 5000 at 0.01
    // gives 50, and 5000 at 0.0001 gives 1.
    return v < 1 ? 1 : static_cast<int>(v);
}

const std::function<bool()> kNeverCancelled = [] { return false; };

// Both markers are negative so that they cannot collide with a reply byte, which wait_byte returns
// as 0 to 255. Callers test for b < 0 before they treat the result as a byte.
constexpr int kTimedOut = -1;
constexpr int kLineGone = -2;

// One reply byte within `limit_ms`, or kTimedOut, polling the ring at
// least every 5 ms (sooner when the link signals an arrival). A cancel ends
// the wait as a missing reply; a closed line ends it at once (kLineGone).
int wait_byte(ByteLink& link, int limit_ms, const std::function<bool()>& cancelled = kNeverCancelled) {
    const std::int64_t start = link.now_ms();
    for (;;) {
        std::uint8_t b;
        // The ring is read before the closed and limit checks, so a reply that arrived just before
        // a hang-up or right at the limit is still delivered.
        if (link.take_byte(b)) return b;
        if (link.closed()) return kLineGone;
        if (link.now_ms() - start >= limit_ms || cancelled()) return kTimedOut;
        link.wait_for_data(kPollMs);
    }
}

void send_path(ByteLink& link, std::uint8_t request, const std::string& path) {
    link.send_byte(request);
    // The length travels in one byte, so callers must reject paths longer than kMaxPathBytes
    // before they get here.
    link.send_byte(static_cast<std::uint8_t>(path.size()));
    link.send_bytes(reinterpret_cast<const std::uint8_t*>(path.data()), path.size());
}

Outcome single(Status status, const char* msg, const char* caption) {
    Outcome o;
    o.status = status;
    // The text is copied into the Message, which lets callers pass the c_str() of a temporary
    // string.
    o.messages.push_back({msg, caption});
    return o;
}

Outcome no_reply() {
    return single(Status::NoReply, text::kNoReply, text::kError);
}

// The outcome of a wait that ended without a byte.
Outcome nothing(int waited) {
    return waited == kLineGone ? single(Status::Closed, text::kLineClosed, text::kError) : no_reply();
}

void put_le(std::uint8_t* out, std::uint32_t v, int bytes) {
    // Lowest byte first: a block length of 32768 (0x8000) goes out as 00 80.
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// How a file ended: sent, or the reply (or kTimedOut, kLineGone) that
// ended it and whether the console had taken the name by then.
struct FileEnd {
    std::string bad_name;  // why the card cannot hold the file's name
    bool ok = false;
    int reply = kTimedOut;
    bool name_taken = false;
    bool unreadable = false;  // the PC file could not be read
    bool shrank = false;      // the PC file ended before its announced size
};

// Why a file failed, for a command line.
std::string reason_of(const FileEnd& e) {
    if (!e.bad_name.empty()) return e.bad_name;
    // The causes found on the PC are tested before the reply, because a file that shrank also
    // leaves a reply behind, and that would only name the symptom.
    if (e.unreadable) return "the file cannot be read";
    if (e.shrank) return "the file got shorter while it was sent";
    switch (e.reply) {
        case kTimedOut: return "no reply";
        case kLineGone: return "the line closed";
        case kPathExists: return "the card already holds this file";
        case kNoRoom: return "no room on the card";
        // The same byte means different things by stage: before the console asked for the size it
        // rejects the name, afterwards it reports a storing problem.
        case kPathMissing: return e.name_taken ? "the console could not store the file" : "bad name";
        default: {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", e.reply & 0xFF);
            return std::string("unexpected reply ") + hex;
        }
    }
}

// Sends one file after the console said 0xD1.
FileEnd send_file(ByteLink& link, const std::string& pc_path, const TransferObserver& obs,
                  const std::function<bool()>& cancelled) {
    FileEnd end;
    auto failed = [&](int reply) {
        end.reply = reply;
        return end;
    };
    const Limits lim = limits();
    std::ifstream in(pc_path, std::ios::binary);
    if (!in) {
        end.unreadable = true;
        return end;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff file_end = in.tellg();
    in.seekg(0, std::ios::beg);
    // The size is announced in four bytes, so a larger file is turned down here, before its name
    // is sent. A failed tellg gives -1 and ends the same way.
    if (file_end < 0 || file_end > 0xFFFFFFFFll) {
        end.unreadable = true;
        return end;
    }
    const std::uint32_t size = static_cast<std::uint32_t>(file_end);
    // The caller checked the name: the card name goes out, in KS C 5601.
    std::string name, why;
    yx::card::pc_to_card_name(file_name_of(pc_path), name, why);

    link.send_byte(static_cast<std::uint8_t>(name.size()));
    link.send_bytes(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
    int b = wait_byte(link, lim.file_reply, cancelled);
    if (b != kSendSize) return failed(b);
    end.name_taken = true;
    std::uint8_t four[4];
    put_le(four, size, 4);
    link.send_bytes(four, 4);
    link.pause_ms(10);

    auto progress = [&](std::uint64_t sent) {
        if (obs.progress) obs.progress(progress_position(sent, size));
        if (obs.bytes) obs.bytes(sent, size);
    };
    progress(0);
    std::vector<std::uint8_t> block(kBlockBytes);
    std::uint64_t sent = 0;
    for (;;) {
        // Each round is 0xD2, a two-byte length, 0xD3, then the block. A length of 0 ends the file
        // and is answered by 0xD4. A file of 70000 bytes sends the lengths 32768, 32768, 4464 and
        // 0; an empty file sends just the 0.
        if ((b = wait_byte(link, lim.file_reply, cancelled)) != kSendLength) return failed(b);
        // Never more than announced, even if the file grew meanwhile.
        const std::uint64_t left = size - sent;
        const std::size_t want = left < kBlockBytes ? static_cast<std::size_t>(left) : kBlockBytes;
        in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(want));
        const std::size_t n = static_cast<std::size_t>(in.gcount());
        // The console counts on the announced size, so a file that another
        // program cut short meanwhile fails at the next reply.
        if (n < want) end.shrank = true;
        std::uint8_t two[2];
        put_le(two, static_cast<std::uint32_t>(n), 2);
        link.send_bytes(two, 2);
        if (n == 0) {
            if ((b = wait_byte(link, lim.file_reply, cancelled)) != kFileStored) return failed(b);
            end.ok = true;
            return end;
        }
        if ((b = wait_byte(link, lim.file_reply, cancelled)) != kSendBlock) return failed(b);
        // The block goes to the driver in pieces of 4 KiB (a write per 256
        // bytes would wake the console for every one of them); progress
        // still moves at each 256th byte.
        for (std::size_t pos = 0; pos < n; pos += kWritePiece) {
            const std::size_t piece = n - pos < kWritePiece ? n - pos : kWritePiece;
            // A cancel is also checked between pieces, since no wait happens while a block is
            // going out. It is reported as a missing reply, as in wait_byte.
            if (cancelled()) return failed(kTimedOut);
            if (!link.send_bytes(block.data() + pos, piece)) return failed(link.closed() ? kLineGone : kTimedOut);
            // The steps inside a piece are reported after the link has accepted the whole piece.
            // The loop stops short of the piece's end, which the call after it reports.
            for (std::size_t step = kProgressEvery; step < piece; step += kProgressEvery) progress(sent + step);
            sent += piece;
            progress(sent);
        }
        progress(sent);
    }
}

}  // namespace

Limits limits() {
    // The unscaled defaults are taken afresh on each call, so repeated calls do not multiply the
    // factor, and a changed factor applies from the next call on.
    const Limits base;
    Limits l;
    l.first_reply = scaled(base.first_reply);
    l.remove_reply = scaled(base.remove_reply);
    l.format_done = scaled(base.format_done);
    l.list_next = scaled(base.list_next);
    l.file_reply = scaled(base.file_reply);
    return l;
}

int listen_again_ms() {
    constexpr int kConsoleStallMs = 10000, kConsoleQuietMs = 500, kMarginMs = 500;
    // Longest stall plus the quiet time plus a margin: 11000 ms at scale 1, 5500 ms at 0.5.
    return scaled(kConsoleStallMs + kConsoleQuietMs + kMarginMs);
}

void set_time_scale(double scale) {
    scale_ref() = scale > 0 ? scale : 1.0;
}

double time_scale() {
    return scale_ref().load();
}

std::string with_arg(const char* pattern, const std::string& arg) {
    std::string s = pattern;
    const std::size_t at = s.find("%s");
    // Only the first "%s" is replaced, by plain text insertion, so percent signs inside the
    // argument have no effect. A pattern without it comes back unchanged.
    if (at != std::string::npos) s.replace(at, 2, arg);
    return s;
}

std::string file_name_of(const std::string& pc_path) {
    const std::size_t slash = pc_path.find_last_of('/');
    return slash == std::string::npos ? pc_path : pc_path.substr(slash + 1);
}

int progress_position(std::uint64_t sent, std::uint64_t size) {
    if (sent > size) sent = size;
    // Dividing size by 16 first rounds down, which can push the result past 96: 1600 of 1600 gives
    // 1600 * 6 / 100 = 96, but 31 of 31 gives 31 * 6 / 1 = 186, cut to 100 below. For 5 of 10 the
    // short-file branch gives 48, and an empty file stays at 0.
    const std::uint64_t pos = size / 16 ? sent * 6 / (size / 16) : (size ? sent * 96 / size : 0);
    return pos > 100 ? 100 : static_cast<int>(pos);
}

Outcome format_card(ByteLink& link) {
    const Limits lim = limits();
    link.clear_ring();
    link.send_byte(kFormat);
    bool started = false;
    for (;;) {
        // The short limit covers the first answer; once 0x81 has arrived, the long one covers the
        // formatting itself. The loop runs at most twice, because a second 0x81 falls through to
        // the failure at the end.
        const int b = wait_byte(link, started ? lim.format_done : lim.first_reply);
        if (b < 0) return nothing(b);
        if (b == kFormatStarted && !started) {
            started = true;
            continue;
        }
        if (b == kFormatDone) return single(Status::Ok, text::kFormatDone, text::kOk);
        // A failure reply before the format started: the console would not
        // format (yxconsole refuses unless started with --allow-format).
        if (b == kPathMissing && !started) {
            Outcome o = single(Status::Refused, (std::string(text::kFormatError) + "\n" + text::kFormatRefused).c_str(),
                               text::kError);
            o.reason = "the console refused to format the card";
            return o;
        }
        return single(Status::Failed, text::kFormatError, text::kError);
    }
}

Outcome list_dirs(ByteLink& link, const std::function<void(const std::string&)>& entry) {
    const Limits lim = limits();
    link.clear_ring();
    link.send_byte(kListDirs);
    int b = wait_byte(link, lim.first_reply);
    if (b < 0) return nothing(b);
    Outcome o;
    // b holds the reply still to be handled, and each round either ends the list or consumes one
    // entry and fetches the next reply.
    for (;;) {
        if (b == kDirEnd) break;
        if (b < 0) {
            o = nothing(b);
            break;
        }
        if (b != kDirEntry) {
            o.status = Status::Failed;
            o.messages.push_back({text::kListError, text::kError});
            break;
        }
        const int n = wait_byte(link, lim.list_next);
        std::string path;
        int c = n;
        // c starts as the length, so a failed length read skips the loop, and a failed character
        // read stops it. Each character has its own limit. A length of 0 hands on an empty path.
        for (int i = 0; c >= 0 && i < n; ++i)
            if ((c = wait_byte(link, lim.list_next)) >= 0) path.push_back(static_cast<char>(c));
        if (n < 0 || c < 0) {
            // The marker goes back into b, so the next round takes the b < 0 branch and reports
            // the timeout or closed line there.
            b = n < 0 ? n : c;  // an entry cut short is not handed on
            continue;
        }
        entry(path);
        b = wait_byte(link, lim.list_next);
    }
    // Reached from each exit of the loop, so after an error this message follows the error
    // message, while the status keeps the failure. Only a missing first reply returns without it.
    o.messages.push_back({text::kAllDone, text::kOk});
    return o;
}

Outcome create_dir(ByteLink& link, const std::string& path) {
    // A longer path does not fit the one-byte length; it is rejected before the line is touched.
    if (path.size() > kMaxPathBytes) return single(Status::Failed, text::kUnknownError, text::kOk);
    link.clear_ring();
    send_path(link, kCreateDir, path);
    const int b = wait_byte(link, limits().first_reply);
    switch (b) {
        case kTimedOut:
        case kLineGone: return nothing(b);
        case kDirCreated: return single(Status::Ok, text::kDirCreated, text::kOk);
        case kPathExists: return single(Status::Refused, text::kDirExists, text::kError);
        case kPathMissing: return single(Status::Refused, text::kParentMissing, text::kError);
        default: return single(Status::Failed, text::kUnknownError, text::kOk);
    }
}

Outcome remove_dir(ByteLink& link, const std::string& path) {
    if (path.size() > kMaxPathBytes) return single(Status::Failed, text::kUnknownError, text::kOk);
    link.clear_ring();
    send_path(link, kRemoveDir, path);
    // Removal has its own, longer limit. The 0xFE reply here means the directory itself is
    // missing, whereas in create_dir it means the parent is.
    const int b = wait_byte(link, limits().remove_reply);
    switch (b) {
        case kTimedOut:
        case kLineGone: return nothing(b);
        case kDirRemoved: return single(Status::Ok, text::kDirRemoved, text::kOk);
        case kPathMissing: return single(Status::Refused, text::kDirMissing, text::kOk);
        default: return single(Status::Failed, text::kUnknownError, text::kOk);
    }
}

Outcome transfer_files(ByteLink& link, const std::string& dir, std::vector<TransferFile>& files,
                       const TransferObserver& obs) {
    if (dir.size() > kMaxPathBytes) return single(Status::Failed, text::kUnknownError, text::kError);
    // An empty std::function would throw when called, so a missing callback is replaced by one
    // that returns false. Both choices outlive the call, so a reference is enough.
    const std::function<bool()>& cancelled = obs.cancelled ? obs.cancelled : kNeverCancelled;
    auto set_state = [&](std::size_t i, ItemState s) {
        files[i].state = s;
        if (obs.state) obs.state(i, s);
    };
    auto next_ready = [&](std::size_t from) {
        while (from < files.size() && files[from].state != ItemState::Ready) ++from;
        return from;
    };

    // A file whose name the card cannot hold fails before anything of it
    // is sent: the transfer ends cleanly in front of it.
    auto bad_name = [&](std::size_t at) {
        std::string card, why;
        return at < files.size() && !yx::card::pc_to_card_name(file_name_of(files[at].pc_path), card, why) ? why
                                                                                                            : "";
    };
    auto refuse_name = [&](std::size_t at, const std::string& why) {
        set_state(at, ItemState::Error);
        Outcome o = single(Status::Failed, with_arg(text::kFileFailed, files[at].pc_path).c_str(), text::kOk);
        o.reason = why;
        return o;
    };
    // i is the file to send next, or files.size() when none is left. With no Ready file the
    // directory is still opened and the transfer closed again.
    std::size_t i = next_ready(0);
    // Checked before the start request, so a bad first name leaves the line untouched.
    if (const std::string why = bad_name(i); !why.empty()) return refuse_name(i, why);

    link.clear_ring();
    send_path(link, kStartTransfer, dir);
    for (;;) {
        // The console sends 0xD1 after the start request and again after each 0xD5, so this one
        // wait serves both.
        const int b = wait_byte(link, limits().first_reply, cancelled);
        switch (b) {
            case kReadyForFile: break;
            case kPathMissing: return single(Status::Refused, text::kTargetMissing, text::kError);
            case kTimedOut:
            case kLineGone: return nothing(b);
            default: return single(Status::Failed, text::kUnknownError, text::kError);
        }
        if (i < files.size()) {
            set_state(i, ItemState::Transferring);
            const FileEnd end = send_file(link, files[i].pc_path, obs, cancelled);
            if (!end.ok) {
                set_state(i, ItemState::Error);
                // The function returns at the first failure, and the files behind it stay Ready. A
                // later call with the same list skips this one, since it is now in the Error
                // state.
                Outcome o = single(Status::Failed, with_arg(text::kFileFailed, files[i].pc_path).c_str(), text::kOk);
                o.reason = reason_of(end);
                if (end.reply == kLineGone) {
                    o.status = Status::Closed;
                    o.messages.push_back({text::kLineClosed, text::kError});
                }
                return o;
            }
            set_state(i, ItemState::Transferred);
            i = next_ready(i + 1);
        }
        if (i >= files.size()) break;
        if (const std::string why = bad_name(i); !why.empty()) {
            // The transfer is already open here, unlike at the check before the loop, so it has to
            // be ended before returning. Files sent earlier keep their Transferred state.
            link.send_byte(kEndTransfer);
            return refuse_name(i, why);
        }
        link.send_byte(kNextFile);
    }
    link.send_byte(kEndTransfer);
    return single(Status::Ok, text::kAllSent, text::kOk);
}

}  // namespace yx::serial
