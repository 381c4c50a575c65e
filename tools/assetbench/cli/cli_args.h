// Small helpers shared by the command families of this folder: option
// parsing over the words after the family name, and error output.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ab {

// Words split into options ("--name value...") and plain arguments.
// `arity` gives the number of values each known option takes; an unknown
// option or a missing value makes ok() false with the reason in error().
class ArgList {
public:
    ArgList(const std::vector<std::string>& words, const std::map<std::string, int>& arity);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    bool has(const std::string& option) const { return values_.count(option) != 0; }
    const std::vector<std::string>& values(const std::string& option) const;
    const std::string& value(const std::string& option) const;  // first value, or empty
    const std::vector<std::string>& plain() const { return plain_; }

private:
    std::map<std::string, std::vector<std::string>> values_;
    std::vector<std::string> plain_;
    std::string error_;
};

// Reads a decimal integer; false when the text is not one or out of range.
bool parse_int(const std::string& text, long& out);

// Prints "assetbench: TEXT" to stderr and returns 1.
int fail(const std::string& text);

}  // namespace ab
