/*
 * Sorts command words into options with a fixed number of values and plain arguments, stopping at
 * the first error, which is kept for the caller to test and pass to fail(). Error texts go to
 * stderr and become the exit status the caller returns.
 */
#include "cli/cli_args.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "cli/program_frame.h"

namespace ab {

ArgList::ArgList(const std::vector<std::string>& words, const std::map<std::string, int>& arity) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // A lone "-" and negative numbers such as "-5" count as plain arguments.
        if (w.size() < 2 || w[0] != '-' || (w[1] >= '0' && w[1] <= '9')) {
            plain_.push_back(w);
            continue;
        }
        auto known = arity.find(w);
        if (known == arity.end()) {
            error_.text = "unknown option " + w;
            return;
        }
        // Creates the entry even for an option without values, which is what has() looks for. A
        // repeated option appends its values, and value() still returns the first.
        std::vector<std::string>& vals = values_[w];
        for (int n = 0; n < known->second; ++n) {
            if (++i >= words.size()) {
                error_.text = "option " + w + " needs " + std::to_string(known->second) + " value(s)";
                return;
            }
            vals.push_back(words[i]);
        }
    }
}

const std::vector<std::string>& ArgList::values(const std::string& option) const {
    static const std::vector<std::string> none;
    auto it = values_.find(option);
    return it == values_.end() ? none : it->second;
}

const std::string& ArgList::value(const std::string& option) const {
    static const std::string none;
    const std::vector<std::string>& v = values(option);
    return v.empty() ? none : v[0];
}

bool parse_int(const std::string& text, long& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    // Overflow shows only in errno, hence the reset above; "12x" fails because end stops at the x.
    // On failure out keeps its value.
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno || *end) return false;
    out = v;
    return true;
}

int usage_error(const std::string& text) {
    std::fputs(yx::cli::error_lines("assetbench", text).c_str(), stderr);
    return yx::cli::kExitUsage;
}

int fail(const std::string& text) {
    for (const char* wrong_words : {"usage:", "unknown ", "bad "})
        if (text.rfind(wrong_words, 0) == 0) return usage_error(text);
    std::fputs(yx::cli::error_lines("assetbench", text).c_str(), stderr);
    return yx::cli::kExitFailure;
}

int fail(const UsageProblem& problem) { return usage_error(problem.text); }

}  // namespace ab
