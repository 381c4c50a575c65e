// packwright: with no arguments the package maker window opens; "make" and
// "list" run headless over the same package engine.
#include "cli/packwright_cli.h"
#include "cli/program_frame.h"
#include "cli/window_module.h"

int main(int argc, char** argv) {
    auto window = [](int c, char** v) { return yx::cli::run_window_module("packwright", c, v); };
    return yx::cli::program_main({"packwright", window, pw::run_command}, argc, argv);
}
