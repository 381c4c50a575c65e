#include "cli/program_frame.h"

#include <cstdlib>
#include <iostream>

#ifndef YX_KIT_VERSION
#define YX_KIT_VERSION "unknown"
#endif

namespace yx::cli {

namespace {

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

std::string error_lines(std::string_view program, std::string_view text) {
    std::string out;
    std::size_t start = 0;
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
    return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY") || env_set("QT_QPA_PLATFORM");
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
