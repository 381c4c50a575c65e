// assetbench: with no arguments the workbench window opens; with a command
// family ("assetbench card info ...") it runs headless over the same engines.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command.h"

int assetbench_gui_main(int argc, char** argv);

namespace {

void print_help() {
    std::printf("usage: assetbench                 open the workbench window\n");
    std::printf("       assetbench COMMAND ...     run a command headless\n\ncommands:\n");
    for (const ab::Command& c : ab::commands()) std::printf("%s\n", c.usage);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return assetbench_gui_main(argc, argv);
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        print_help();
        return 0;
    }
    for (const ab::Command& c : ab::commands()) {
        if (std::strcmp(argv[1], c.family) != 0) continue;
        std::vector<std::string> args(argv + 2, argv + argc);
        for (const std::string& a : args)
            if (a == "--help" || a == "-h") {  // "assetbench card --help": that family's lines
                std::printf("usage:\n%s\n", c.usage);
                return 0;
            }
        return c.run(args);
    }
    std::fprintf(stderr, "assetbench: unknown command '%s' (try --help)\n", argv[1]);
    return 2;
}
