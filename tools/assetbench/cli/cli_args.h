// Small helpers shared by the command families of this folder: option
// parsing over the words after the family name, and error output with the
// exit statuses of cli/program_frame.h.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ab {

// A fault in the words of a command line (unknown option, missing value):
// fail() reports it as a usage error.
struct UsageProblem {
    std::string text;
};

// Words split into options ("--name value...") and plain arguments.
// `arity` gives the number of values each known option takes; an unknown
// option or a missing value makes ok() false with the reason in error().
class ArgList {
public:
    ArgList(const std::vector<std::string>& words, const std::map<std::string, int>& arity);

    bool ok() const { return error_.text.empty(); }
    const UsageProblem& error() const { return error_; }
    bool has(const std::string& option) const { return values_.count(option) != 0; }
    const std::vector<std::string>& values(const std::string& option) const;
    const std::string& value(const std::string& option) const;  // first value, or empty
    const std::vector<std::string>& plain() const { return plain_; }

private:
    std::map<std::string, std::vector<std::string>> values_;
    std::vector<std::string> plain_;
    UsageProblem error_;
};

// Reads a decimal integer; false when the text is not one or out of range.
bool parse_int(const std::string& text, long& out);

// Prints TEXT to stderr, each line as "assetbench: LINE". usage_error()
// returns 2 (the command line is wrong), fail() returns 1 (the work
// failed). fail() also takes a UsageProblem, and the texts the families
// write for a wrong command line ("usage: ...", "unknown maker ...",
// "bad baud rate ..."), as usage errors; new code says usage_error().
int usage_error(const std::string& text);
int fail(const std::string& text);
int fail(const UsageProblem& problem);

}  // namespace ab
