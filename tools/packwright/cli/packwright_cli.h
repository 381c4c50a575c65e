// The headless commands of packwright: "make" and "list".
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace pw {

// Runs one command line (the words after the program name). The listing
// goes to out, messages to err; returns the exit status.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

void print_usage(std::ostream& out);

}  // namespace pw
