// stampwright: with no arguments the Stampwright dialog opens; with
// --axf/--icon/--title/-o it builds the FXE file headless over the same engine.
#include <iostream>
#include <string>
#include <vector>

#include "cli/stampwright_cli.h"
#include "gui/stampwright_dialog.h"

int main(int argc, char** argv) {
    if (argc < 2) return sw::stampwright_gui_main(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    return sw::run_command(args, std::cout, std::cerr);
}
