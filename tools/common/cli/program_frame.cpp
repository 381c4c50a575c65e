/*
 * Decides what a program run does from its arguments: open the window, print the version or hand
 * the words to the command function. Before a window is opened, the environment is checked, and a
 * local X display is probed by connecting to its socket. Failure text goes through error_lines,
 * which puts the program name before each line.
 */
#include "cli/program_frame.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>

#ifndef YX_KIT_VERSION
// Must be a string literal, because version_text joins it to its neighbours at compile time.
#define YX_KIT_VERSION "unknown"
#endif

namespace yx::cli {

namespace {

// A variable that is set but empty counts as not set.
bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

bool socket_answers(const std::string& path, bool abstract) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::size_t at = abstract ? 1 : 0;  // an abstract name starts with a NUL
    // The comparison keeps one byte free after the name for the closing NUL, and an abstract name
    // uses one more byte in front.
    if (path.size() + at >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path + at, path.data(), path.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // The length stops right after the name, because in an abstract name every counted byte
    // matters and trailing zeros would name another socket.
    socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + path.size());
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0;
    ::close(fd);
    return ok;
}

// A local X display (":N" or "unix:N", screen number allowed) answers on
// its socket; Qt would abort on one that does not. A display on another
// host is left for Qt to try.
bool x_display_answers(const std::string& display) {
    std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) return true;
    std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix") return true;
    // For ":0.1" the colon is at 0 and the dot at 2, so 2 - 0 - 1 = 1 character, "0", is taken.
    // Without a dot the count becomes huge and substr stops at the end of the string.
    std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return true;
    const std::string path = "/tmp/.X11-unix/X" + number;
    return socket_answers(path, false) || socket_answers(path, true);
}

}  // namespace

std::string error_lines(std::string_view program, std::string_view text) {
    std::string out;
    std::size_t start = 0;
    // The body runs once even for empty text, which gives a bare "PROGRAM: " line. A closing line
    // feed adds no extra line: for "a\n" start becomes 2, the size, and the loop ends.
    do {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        out.append(program).append(": ").append(text.substr(start, end - start)).append("\n");
        start = end + 1;
    } while (start < text.size());
    return out;
}

std::string version_text(std::string_view program) {
    return std::string(program) + " " YX_KIT_VERSION "\n";
}

bool display_available() {
    if (env_set("QT_QPA_PLATFORM") || env_set("WAYLAND_DISPLAY")) return true;
    return env_set("DISPLAY") && x_display_answers(std::getenv("DISPLAY"));
}

int program_main(const Program& program, int argc, char** argv) {
    if (argc < 2) {
        if (display_available()) return program.window(argc, argv);
        std::cerr << error_lines(program.name, kNoDisplay);
        return kExitFailure;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args[0] == "--version") {
        std::cout << version_text(program.name);
        return 0;
    }
    return program.command(args, std::cout, std::cerr);
}

}  // namespace yx::cli
