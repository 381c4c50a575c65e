// packwright make / list: the maker dialogs' commands without the window.
#include "cli/packwright_cli.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <ostream>

#include "cli/program_frame.h"
#include "package/package.h"

namespace pw {

namespace {

using yx::Package;
using yx::PackageVariant;

// Options with a value, and the flags, each command takes.
struct Parsed {
    // Keyed by the option word as typed, dashes included ("--app", "-o"). A repeated option
    // overwrites the earlier value, so the last one wins.
    std::map<std::string, std::string> values;
    bool patch = false;
    std::vector<std::string> positional;
    // Empty means the line parsed. Callers test this first, because parsing stops at the first
    // error and the other members are then incomplete.
    std::string error;
};

// `valued` names the options that take a value in this command. "--patch" is accepted for both
// commands, and a lone "-" is short enough to count as positional.
Parsed parse(const std::vector<std::string>& args, const std::vector<std::string>& valued) {
    Parsed p;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--patch") {
            p.patch = true;
        } else if (a.size() > 1 && a[0] == '-') {
            bool known = false;
            for (const std::string& v : valued) known = known || v == a;
            if (!known) {
                p.error = "unknown option " + a;
            } else if (i + 1 >= args.size()) {
                p.error = "missing value after " + a;
            } else {
                // The next word is taken whatever it looks like, so a value may itself begin with
                // '-'. The increment here plus the one in the loop header steps past both words.
                p.values[a] = args[++i];
                continue;
            }
            return p;
        } else {
            p.positional.push_back(a);
        }
    }
    return p;
}

// A whole decimal integer (sign allowed).
bool parse_integer(const std::string& text, long long& value) {
    // strtoll would read an empty string as 0 and stop at its terminator, which would pass the
    // test at the end as a valid number.
    if (text.empty()) return false;
    // strtoll sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be used up: "12x" stops at 'x' and is refused. Base 10 keeps "08" as 8
    // instead of treating it as octal.
    return errno == 0 && *end == '\0';
}

// "A<sep>B[<sep>C]" into integers.
bool parse_numbers(const std::string& text, char sep, std::vector<long long>& out) {
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(sep, start);
        long long v = 0;
        // "2004-05-06" with '-' gives 2004, 5, 6. For the last piece `end` is npos and substr
        // clips the huge length to the rest of the text. An empty piece, as in "1." or "-5-1-1",
        // fails, and `out` then keeps the numbers read so far.
        if (!parse_integer(text.substr(start, end - start), v)) return false;
        out.push_back(v);
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// For mistakes in the command line itself; the returned status lets callers report and leave in
// one statement.
int usage_error(std::ostream& err, const std::string& why) {
    err << yx::cli::error_lines("packwright", why + " (try --help)");
    return yx::cli::kExitUsage;
}

void error_line(std::ostream& err, const std::string& text) { err << yx::cli::error_lines("packwright", text); }

// The header from the options: 0, or the exit status of a refusal (a
// malformed number is a usage error, one out of range a failure).
int fill_header(const Parsed& p, yx::PackageHeader& h, std::ostream& err) {
    std::vector<long long> version, date;
    // The at() calls throw on a missing key, so run_make checks the required options before
    // calling fill_header. The size test also guards the indexing further down, since
    // parse_numbers accepts any count of pieces.
    if (!parse_numbers(p.values.at("--version"), '.', version) || version.size() != 2) {
        error_line(err, "--version takes MAJOR.MINOR as integers");
        return yx::cli::kExitUsage;
    }
    if (!parse_numbers(p.values.at("--date"), '-', date) || date.size() != 3) {
        error_line(err, "--date takes YYYY-MM-DD as integers");
        return yx::cli::kExitUsage;
    }
    // Out of range is refused, not cut to the fields' bits.
    const std::string bad = yx::check_package_numbers(version[0], version[1], date[0], date[1], date[2]);
    if (!bad.empty()) {
        error_line(err, bad);
        return yx::cli::kExitFailure;
    }
    // The narrowing casts below rely on check_package_numbers having passed, so this block has to
    // stay after it.
    h.app_name = p.values.at("--app");
    h.version_major = static_cast<std::uint16_t>(version[0]);
    h.version_minor = static_cast<std::uint16_t>(version[1]);
    h.title = p.values.at("--title");
    // "--vendor" is accepted in place of "--developer"; if both are given, "--developer" wins. The
    // at() on "--vendor" holds because run_make insists on one of the two.
    h.maker = p.values.count("--developer") ? p.values.at("--developer") : p.values.at("--vendor");
    h.year = static_cast<std::uint16_t>(date[0]);
    h.month = static_cast<std::uint8_t>(date[1]);
    h.day = static_cast<std::uint8_t>(date[2]);
    return 0;
}

// Checks run from cheap to costly: the command line, the header numbers, the whole header, then
// the folder tree. Nothing is written until all of them have passed.
int run_make(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Parsed p = parse(args, {"--app", "--version", "--title", "--developer", "--vendor", "--date",
                            "--target", "-o"});
    if (!p.error.empty()) return usage_error(err, p.error);
    for (const char* need : {"--app", "--version", "--title", "--date", "-o"})
        if (!p.values.count(need)) return usage_error(err, std::string("make needs ") + need);
    if (!p.values.count("--developer") && !p.values.count("--vendor"))
        return usage_error(err, "make needs --developer");
    if (p.positional.size() != 1) return usage_error(err, "make needs one SRC_DIR");

    PackageVariant variant = p.patch ? PackageVariant::Patch : PackageVariant::Package;
    Package package(variant);
    // A nonzero result is already the exit status and its message has been printed, so it is
    // passed straight on.
    if (int refused = fill_header(p, package.header, err)) return refused;
    package.header.target_path = p.values.count("--target")
                                     ? p.values.at("--target")
                                     : yx::package_variant_info(variant).default_target;
    // Checked once the target path is filled in, because the check takes the complete header. A
    // refusal here counts as a usage error, unlike an out-of-range number, which ends as a
    // failure.
    std::string bad = yx::check_package_header(package.header);
    if (!bad.empty()) {
        error_line(err, bad);
        return yx::cli::kExitUsage;
    }
    int rc = package.build(p.positional[0]);
    // Skipped links are reported even when the build succeeds, and they do not change the exit
    // status.
    for (const yx::SkippedLink& link : package.skipped_links()) error_line(err, yx::skipped_link_text(link));
    // A failed build never reaches the output file; `rc` then still holds the build's code for the
    // test below.
    if (rc == yx::kPackageOk) rc = package.write(p.values.at("-o"));
    if (rc != yx::kPackageOk) {
        error_line(err, package.failure_text());
        return yx::cli::kExitFailure;
    }
    out << package.listing();
    return 0;
}

int run_list(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // With no valued options, every word of two or more characters starting with '-' except
    // "--patch" is refused as unknown.
    Parsed p = parse(args, {});
    if (!p.error.empty()) return usage_error(err, p.error);
    if (p.positional.size() != 1) return usage_error(err, "list needs one FILE");
    Package package(p.patch ? PackageVariant::Patch : PackageVariant::Package);
    int rc = package.read(p.positional[0], false);
    // A file that cannot be opened or is no package has no listing at all;
    // a damaged one is listed as far as it could be read.
    if (rc != yx::kPackageCannotOpen && rc != yx::kPackageBadMagic) out << package.listing();
    // Comes after the listing, so a damaged file gives both: the readable part on `out`, the
    // reason on `err`, and a failure status.
    if (rc != yx::kPackageOk) {
        error_line(err, package.failure_text());
        return yx::cli::kExitFailure;
    }
    return 0;
}

}  // namespace

void print_usage(std::ostream& out) {
    out << "usage: packwright                 open the package maker window\n"
           "       packwright make [--patch] --app NAME --version MAJOR.MINOR --title T\n"
           "                  --developer D --date YYYY-MM-DD [--target PATH] SRC_DIR -o OUT\n"
           "                  build a package (.fpk; with --patch a patch, .yxt) from the\n"
           "                  folder tree SRC_DIR and print its listing\n"
           "       packwright list FILE [--patch]\n"
           "                  print the listing of a package (or patch) file\n"
           "       packwright --version\n"
           "                  print the version\n";
}

int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        print_usage(out);
        return 0;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // Help is looked for before the command runs, so "make --app X --help" prints the usage and
    // returns 0 instead of complaining about missing options.
    for (const std::string& a : rest)
        if (a == "--help" || a == "-h") {  // "packwright make --help"
            print_usage(out);
            return 0;
        }
    if (args[0] == "make") return run_make(rest, out, err);
    if (args[0] == "list") return run_list(rest, out, err);
    return usage_error(err, "unknown command '" + args[0] + "'");
}

}  // namespace pw
