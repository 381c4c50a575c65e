/*
 * Keeps the list of command families and hands a command line to the one named by its first word.
 * Families add themselves through register_command while statics are initialised, so the list is
 * filled before run_command_line searches it and is only read from then on. Help is answered here
 * from the usage texts and does not reach a family; otherwise the exit status is the family's own.
 */
#include "command.h"

#include <cstdio>
#include <ostream>

#include "cli/cli_args.h"

namespace ab {

namespace {

// The list is a function-local static, built on the first call. Registrars in other source files
// may run in any order, and a vector at namespace scope might not yet exist when the first of them
// adds to it.
std::vector<Command>& registry() {
    static std::vector<Command> list;
    return list;
}

void print_help(std::ostream& out) {
    out << "usage: assetbench                 open the workbench window\n"
           "       assetbench COMMAND ...     run a command headless\n"
           "       assetbench --version       print the version\n\ncommands:\n";
    for (const Command& c : commands()) out << c.usage << "\n";
}

bool asks_help(const std::string& word) { return word == "--help" || word == "-h"; }

}  // namespace

bool register_command(const Command& cmd) {
    registry().push_back(cmd);
    // The value carries no news; it lets the registering macro initialise a static bool, which is
    // what makes the call run.
    return true;
}

const std::vector<Command>& commands() { return registry(); }

int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
    if (args.empty() || asks_help(args[0])) {
        print_help(out);
        return 0;
    }
    for (const Command& c : commands()) {
        if (args[0] != c.family) continue;
        std::vector<std::string> rest(args.begin() + 1, args.end());
        // Help words count at any place after the family, so "font export -o --help" prints help
        // instead of writing a file of that name.
        for (const std::string& a : rest)
            if (asks_help(a)) {  // "assetbench card --help": that family's lines
                out << "usage:\n" << c.usage << "\n";
                return 0;
            }
        out.flush();  // the families print with stdio
        return c.run(rest);
    }
    return usage_error("unknown command '" + args[0] + "' (try --help)");
}

}  // namespace ab
