// Result of an engine operation: a code (0 is success), and the message box
// text and caption a front end shows for it.
#pragma once

#include <string>
#include <utility>

namespace yx {

struct Outcome {
    int code = 0;
    std::string message;
    std::string caption;

    bool ok() const { return code == 0; }

    static Outcome success(std::string msg = {}) { return {0, std::move(msg), "확인"}; }
    static Outcome failure(int code, std::string msg) { return {code, std::move(msg), "오류"}; }
};

// The closing message of every finished conversion.
inline constexpr const char* kMsgAllDone = "모두 끝났습니다";

// No message of the utilities covers a target that cannot be written; this
// one names the file the way the transfer errors do, and adds in brackets
// what stands in the way when that can be found ("No such file or
// directory", "Permission denied").
std::string msg_cannot_create(const std::string& path);
// An export never writes over its own source (the same file, also through
// a symbolic link): the conversion would destroy what it reads.
std::string msg_target_is_source(const std::string& path);

}  // namespace yx
