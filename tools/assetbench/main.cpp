// assetbench: with no arguments the workbench window opens; with a command
// family ("assetbench card info ...") it runs headless over the same engines.
#include "cli/command.h"
#include "cli/program_frame.h"
#include "cli/window_module.h"

int main(int argc, char** argv) {
    auto window = [](int c, char** v) { return yx::cli::run_window_module("assetbench", c, v); };
    return yx::cli::program_main({"assetbench", window, ab::run_command_line}, argc, argv);
}
