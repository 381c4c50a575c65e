// Command families of the assetbench command line. Each cli/*.cpp file
// registers one family ("card", "image", ...) with a static registrar, so a
// family is added without touching the dispatcher.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ab {

using CommandFn = int (*)(const std::vector<std::string>& args);

struct Command {
    const char* family;  // first word on the command line
    const char* usage;   // lines for --help
    CommandFn run;       // gets the words after the family; returns the exit status
};

// Adds a family; used through AB_REGISTER_COMMAND.
bool register_command(const Command& cmd);
const std::vector<Command>& commands();

// The words after "assetbench": help, or the family named by the first
// word. Returns the exit status (cli/program_frame.h).
int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace ab

#define AB_CONCAT2(a, b) a##b
#define AB_CONCAT(a, b) AB_CONCAT2(a, b)
#define AB_REGISTER_COMMAND(family, usage, fn) \
    static const bool AB_CONCAT(ab_registered_, __LINE__) = ::ab::register_command({family, usage, fn})
