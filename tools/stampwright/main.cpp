// stampwright: with no arguments the Stampwright dialog opens; with
// --axf/--icon/--title/-o it builds the FXE file headless over the same engine.
#include "cli/program_frame.h"
#include "cli/stampwright_cli.h"
#include "cli/window_module.h"

int main(int argc, char** argv) {
    auto window = [](int c, char** v) { return yx::cli::run_window_module("stampwright", c, v); };
    return yx::cli::program_main({"stampwright", window, sw::run_command}, argc, argv);
}
