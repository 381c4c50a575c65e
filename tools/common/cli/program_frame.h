// The frame every PC program's main() runs in, so the three programs and
// all their commands behave alike on the command line:
//   - no arguments opens the window, or, with no display to open it on,
//     prints kNoDisplay and exits with kExitFailure (not Qt's abort);
//   - "--version" prints "PROGRAM VERSION";
//   - anything else goes to the program's command function.
// Exit statuses: 0 done, kExitFailure when the work failed, kExitUsage
// when the command line itself is wrong (unknown command or option,
// missing value or argument). Every error line starts with "PROGRAM: ".
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace yx::cli {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

inline constexpr const char* kNoDisplay = "no display: set DISPLAY, or use a command (see --help)";

// TEXT with "PROGRAM: " before each of its lines, each line ended by '\n'.
std::string error_lines(std::string_view program, std::string_view text);

// "PROGRAM VERSION\n", the kit's version.
std::string version_text(std::string_view program);

// Whether a window can be opened: Qt is told which platform to use
// (QT_QPA_PLATFORM, e.g. offscreen), a Wayland display is named, or DISPLAY
// names an X display that is not a local one without a server.
bool display_available();

struct Program {
    const char* name;
    int (*window)(int argc, char** argv);  // no arguments: the GUI
    // The words after the program name; output to out, errors to err.
    int (*command)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

// The whole main() of a program.
int program_main(const Program& program, int argc, char** argv);

}  // namespace yx::cli
