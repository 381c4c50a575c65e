// packwright: with no arguments the package maker window opens; "make" and
// "list" run headless over the same package engine.
#include <iostream>
#include <string>
#include <vector>

#include "cli/packwright_cli.h"
#include "gui/packwright_window.h"

int main(int argc, char** argv) {
    if (argc < 2) return pw::packwright_gui_main(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    return pw::run_command(args, std::cout, std::cerr);
}
