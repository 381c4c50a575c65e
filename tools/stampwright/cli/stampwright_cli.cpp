// stampwright --axf FILE --icon ICON.bmp --title T ... -o OUT.fxe: the
// dialog's export with its checks in the same order and its messages.
#include "cli/stampwright_cli.h"

#include <map>
#include <ostream>

#include "cli/program_frame.h"
#include "fxe/fxe_builder.h"
#include "pathinfo/path_info.h"

namespace sw {

namespace {

const char* const kOptions[] = {"--axf", "--icon", "--title", "--author", "--reserved", "-o"};

// For a command line that cannot be understood; a request that was understood but refused goes
// through failure, with its own exit status constant.
int usage_error(std::ostream& err, const std::string& why) {
    err << yx::cli::error_lines("stampwright", why + " (try --help)");
    return yx::cli::kExitUsage;
}

int failure(std::ostream& err, const std::string& why) {
    err << yx::cli::error_lines("stampwright", why);
    return yx::cli::kExitFailure;
}

}  // namespace

void print_usage(std::ostream& out) {
    out << "usage: stampwright                 open the Stampwright dialog\n"
           "       stampwright --version          print the version\n"
           "       stampwright --axf FILE --icon ICON.bmp --title T [--author A]\n"
           "                   [--reserved R] -o OUT.fxe\n"
           "                   build an FXE file from a plain ARM memory image and a\n"
           "                   32 x 32 8-bit BMP icon (title up to 31 bytes, author up to\n"
           "                   31, reserved up to 15, blanks at both ends removed)\n";
}

// Arguments are read in pairs, option then value. The word after an option is taken whatever it
// looks like: --title --help sets the title to --help and prints no usage. An option given twice
// keeps its last value.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::map<std::string, std::string> values;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            print_usage(out);
            return 0;
        }
        bool known = false;
        for (const char* o : kOptions) known = known || args[i] == o;
        if (!known) return usage_error(err, "unknown argument '" + args[i] + "'");
        if (i + 1 >= args.size()) return usage_error(err, "missing value after " + args[i]);
        values[args[i]] = args[i + 1];
        ++i;
    }
    if (!values.count("-o")) return usage_error(err, "-o OUT.fxe is needed");

    yx::FxeRequest request;
    // operator[] yields an empty string for an option that was not given, so check_fxe_request
    // decides what may be left out; only -o is required by the parser.
    request.image_path = values["--axf"];
    request.icon_path = values["--icon"];
    request.title = values["--title"];
    request.author = values["--author"];
    request.reserved = values["--reserved"];
    // An ELF image only draws a warning; the run goes on.
    if (yx::is_elf_file(request.image_path)) err << yx::cli::error_lines("stampwright", yx::kFxeElfWarning);

    // The icon is loaded as the dialog loads it on choice; its refusal is
    // reported where the dialog's checks reach the icon.
    yx::FxeIcon icon;
    yx::FxeProblem icon_problem;
    if (yx::file_exists(request.icon_path)) icon_problem = icon.load(request.icon_path);
    // request keeps the address of icon, so icon has to stay alive until write_fxe returns.
    request.icon = &icon;
    yx::FxeProblem problem = yx::check_fxe_request(request);
    // The reason from load replaces the check's message only when the check stops at the icon. If
    // it stops at another field, that message stands even though the icon failed too, so one
    // problem is printed per run.
    if (problem.field == yx::FxeField::Icon && !icon_problem.ok()) problem = icon_problem;
    if (problem.ok()) problem = yx::write_fxe(values["-o"], request);
    return problem.ok() ? 0 : failure(err, problem.message);
}

}  // namespace sw
