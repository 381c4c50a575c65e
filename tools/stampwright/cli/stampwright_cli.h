// The headless form of stampwright: one FXE file from the command line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace sw {

// Runs one command line (the words after the program name); messages go
// to err. Returns the exit status.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

void print_usage(std::ostream& out);

}  // namespace sw
