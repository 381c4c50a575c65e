// The card protocol between the workbench and a console: the PC speaks
// first, the console answers each request with single reply bytes; a
// reply other than the expected one ends the operation. Each operation
// returns the messages to show (text and caption), in order.
//
// Every wait has a limit (Limits). Waits poll the link every 5 ms and
// measure from the start of the wait.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serial/byte_link.h"

namespace yx::serial {

// Requests (PC to console).
enum Request : std::uint8_t {
    kFormat = 0x80,
    kListDirs = 0x90,
    kCreateDir = 0xA0,
    kRemoveDir = 0xB0,
    kStartTransfer = 0xD0,
    kNextFile = 0xD5,
    kEndTransfer = 0xD6,
};

// Replies (console to PC).
enum Reply : std::uint8_t {
    kFormatStarted = 0x81,
    kFormatDone = 0x82,
    kDirEntry = 0x91,
    kDirEnd = 0x92,
    kDirCreated = 0xA1,
    kDirRemoved = 0xB1,
    kReadyForFile = 0xD1,
    kSendLength = 0xD2,
    kSendBlock = 0xD3,
    kFileStored = 0xD4,
    kSendSize = 0xD7,
    kPathExists = 0xFD,
    kPathMissing = 0xFE,
    // Not a reply of the exchanges: yxconsole's answer when the card has no
    // room for a file (any PC ends the file at an unexpected reply).
    kNoRoom = 0xFC,
};

constexpr std::size_t kBlockBytes = 32768;
constexpr std::size_t kMaxPathBytes = 255;

// Time limits in milliseconds.
struct Limits {
    int first_reply = 5000;   // the first reply of format, list, create, transfer
    int remove_reply = 10000; // the reply to a removal
    int format_done = 180000; // the format's final byte after 0x81
    int list_next = 5000;     // each byte of the directory list after the first
    int file_reply = 30000;   // each reply while a file is sent: the console
                              // stores a 32 KiB block before it asks again
};

// How long a console may stay deaf after the PC stopped in the middle of
// an exchange (a Cancel): yxconsole waits up to 10 s for the PC's answer
// to a reply (1 s inside bytes sent in one go), then drops what the line
// carries until it has been quiet for 0.5 s. Scaled like the limits.
int listen_again_ms();

// The limits scaled by the time scale (1 unless changed; tests shorten
// every wait with set_time_scale or YX_SERIAL_TIME_SCALE).
Limits limits();
void set_time_scale(double scale);
double time_scale();

struct Message {
    std::string text;
    std::string caption;
};

enum class Status {
    Ok,        // the console answered as expected
    NoReply,   // a wait ran into its limit
    Refused,   // the console answered 0xFD or 0xFE
    Failed,    // any other reply, a file that failed, or a cancel
    Closed,    // the line closed while a reply was awaited
};

struct Outcome {
    Status status = Status::Ok;
    std::vector<Message> messages;
    // Why a file failed, for a command line to print beside the message
    // ("the card already holds this file", "no room on the card" ...).
    std::string reason;
    bool ok() const { return status == Status::Ok; }
};

// A console that answers 0xFE at once refused to format: Status::Refused,
// and the message says so.
Outcome format_card(ByteLink& link);
// Hands every received path to `entry`, in arrival order, as the card
// stores it (yx::card::to_pc_name shows it on the PC).
Outcome list_dirs(ByteLink& link, const std::function<void(const std::string&)>& entry);
// The path without a trailing backslash, in card bytes (KS C 5601).
Outcome create_dir(ByteLink& link, const std::string& path);
Outcome remove_dir(ByteLink& link, const std::string& path);

// One file of a transfer and the states it goes through.
enum class ItemState { Ready = 0, Transferring = 1, Transferred = 2, Error = 3 };

struct TransferFile {
    std::string pc_path;
    ItemState state = ItemState::Ready;
};

// What a transfer tells its caller while it runs.
struct TransferObserver {
    std::function<void(std::size_t index, ItemState state)> state;
    std::function<void(int position)> progress;  // 0..100
    std::function<bool()> cancelled;             // polled during every wait
    // Bytes of the current file sent so far and its size, as the progress.
    std::function<void(std::uint64_t sent, std::uint64_t size)> bytes;
};

// Sends every Ready file of `files` into the console directory `dir`
// (which ends with a backslash, in card bytes), in list order; files not
// Ready are skipped. Stops at the first file that fails. Each file goes
// under the card form of its PC name (yx::card::pc_to_card_name); a file
// whose name the card cannot hold fails before any of it is sent, the
// transfer then ending in front of it.
Outcome transfer_files(ByteLink& link, const std::string& dir, std::vector<TransferFile>& files,
                       const TransferObserver& observer = {});

// The progress bar's position after `sent` of `size` bytes: sent x 6 /
// (size / 16), so a whole file ends near 96; files shorter than 16 bytes
// (where that divisor is 0) move in proportion to the same end.
int progress_position(std::uint64_t sent, std::uint64_t size);

// The file name a transfer sends: the PC path after its last separator.
std::string file_name_of(const std::string& pc_path);

// Message texts.
namespace text {
inline constexpr const char* kOk = "확인";
inline constexpr const char* kError = "오류";
inline constexpr const char* kNoReply = "YX40로부터 응답이 없습니다";
inline constexpr const char* kFormatDone = "포맷을 완료 했습니다";
inline constexpr const char* kFormatError = "포맷 도중 오류가 발생했습니다";
// Behind kFormatError when the console refused the format outright.
inline constexpr const char* kFormatRefused = "YX40가 포맷 요청을 거부했습니다";
inline constexpr const char* kListError = "오류가 발생했습니다";
inline constexpr const char* kAllDone = "모두 끝났습니다";
inline constexpr const char* kDirCreated = "디렉토리 생성이 완료되었습니다";
inline constexpr const char* kDirExists = "지정한 경로는 이미 존재합니다";
inline constexpr const char* kParentMissing = "상위 경로가 존재하지 않습니다";
inline constexpr const char* kUnknownError = "알 수 없는 오류가 발생했습니다";
inline constexpr const char* kDirRemoved = "성공적으로 디렉토리를 삭제했습니다";
inline constexpr const char* kDirMissing = "지정한 디렉토리가 존재하지 않습니다";
inline constexpr const char* kTargetMissing =
    "지정한 경로의 디렉토리가 존재하지 않고 습니다\n지정한 경로의 디렉토리를 생성할 수 없습니다";
inline constexpr const char* kFileFailed = "%s\n파일을 전송하는 도중 오류가 발생했습니다";
inline constexpr const char* kAllSent = "모두 전송했습니다";
inline constexpr const char* kLineClosed = "YX40와의 시리얼 연결이 끊어졌습니다";
}  // namespace text

// "%s" of a message text replaced by `arg`.
std::string with_arg(const char* pattern, const std::string& arg);

}  // namespace yx::serial
