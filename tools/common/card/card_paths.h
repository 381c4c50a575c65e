// Path rules of the card utility: the path edit's text, trimmed of blanks
// and in lower case, checked before a request is sent. Each check gives
// the console path to use or the message to show (caption "오류").
// Every name in the path must be a legal card name, and lengths are
// counted in the bytes the card stores (two for a Korean character).
#pragma once

#include <string>

namespace yx::card {

struct PathCheck {
    std::string path;     // the path as typed (UTF-8) when message is empty
    std::string card;     // the same as the card stores it (KS C 5601)
    std::string message;  // why the path is refused
    std::string detail;   // which name broke the card name rule, if one did
    bool ok() const { return message.empty(); }
};

// Trimmed of blanks at both ends, ASCII letters in lower case.
std::string normalise_path(const std::string& text);

// Target of a transfer: ends with a backslash.
PathCheck transfer_path(const std::string& text);
// Directory to create: no trailing backslash, last name of 1 to 8 card bytes.
PathCheck create_path(const std::string& text);
// Directory to remove: no trailing backslash.
PathCheck remove_path(const std::string& text);

namespace text {
inline constexpr const char* kPathEmpty = "생성할 디렉토리의 전체 경로를 입력해야 합니다";
inline constexpr const char* kRootPrefix = "ROOT 경로는 'yx:'로 시작합니다";
inline constexpr const char* kPathTooLong = "경로의 최대 길이는 200자입니다";
inline constexpr const char* kPathError = "경로에 오류가 있습니다";
inline constexpr const char* kDirNameLength = "디렉토리 이름이 8자를 초과했거나 없습니다";
inline constexpr const char* kFullPath = "전체 경로를 입력해야 합니다";
}  // namespace text

constexpr std::size_t kMaxCardPath = 200;  // paths must be shorter
constexpr std::size_t kMaxDirName = 8;

}  // namespace yx::card
