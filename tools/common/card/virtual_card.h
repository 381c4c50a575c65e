// The card utility's operations on a virtual card image, over the card
// engine's volume (workbench build of the file API): load and close an
// image, format it, create and remove directories, store PC files and
// list two levels of directories for the tree. Each returns the messages
// the card utility shows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "card/card_volume.h"
#include "serial/card_protocol.h"

namespace yx::card {

using yx::serial::Outcome;

enum class LoadResult { Ok, NotFound, CannotOpen, InUse };

class VirtualCard {
public:
    VirtualCard() = default;
    ~VirtualCard();
    VirtualCard(const VirtualCard&) = delete;
    VirtualCard& operator=(const VirtualCard&) = delete;

    // Opens the image for reading and writing and initialises the file
    // system on it (any loaded image is closed first).
    LoadResult load(const std::string& path);
    // Releases every block of the storage stack and closes the file.
    void close();
    bool loaded() const { return volume_.is_open(); }
    const std::string& path() const { return path_; }
    // Why the last load failed: the system's text, or for InUse the lock's
    // refusal naming the image and its holder.
    const std::string& load_error() const { return load_error_; }

    // YxFormat on "yx:" in its normal mode, counting bad blocks.
    Outcome format();
    // YxDirCreate(path, 0) and YxDirRemove(path, ALWAYS_DELETE).
    Outcome create_dir(const std::string& path);
    Outcome remove_dir(const std::string& path);

    // Stores one PC file in the console directory `dir` (ending with a
    // backslash); a ".mid" file goes in as ".sbg" behind "sbg " and its
    // size. The target must not exist. A file that fails is removed again,
    // so nothing half-written remains. `progress` gets 0..100.
    bool store_file(const std::string& pc_path, const std::string& dir,
                    const std::function<void(int)>& progress = {});

    // "yx:\" and every directory one and two levels below it, parents
    // before children, skipping names that start with '.'.
    std::vector<std::string> directories();

private:
    CardVolume volume_;
    std::string path_;
    std::string load_error_;
};

// Texts of the virtual-card operations.
namespace text {
inline constexpr const char* kNoImage = "가상 SMC 파일을 먼저 열어야 합니다";
inline constexpr const char* kFormatFailed = "포맷에 실패했습니다";
inline constexpr const char* kFormatDone = "Bad block : %d\n포맷이 성공적으로 끝났습니다";
inline constexpr const char* kAllDone = "모두 끝났습니다";
inline constexpr const char* kParentNotFound = "상위 경로를 찾을 수 없습니다";
inline constexpr const char* kFailed = "오류가 있었습니다";
inline constexpr const char* kNotFound = "파일을 찾을 수 없습니다";
inline constexpr const char* kCannotOpen = "파일을 열 수 없습니다";
}  // namespace text

}  // namespace yx::card
