// packwright: with no arguments the package maker window opens; "make" and
// "list" run headless over the same package engine.
#include "cli/packwright_cli.h"
#include "cli/program_frame.h"
#include "gui/packwright_window.h"

int main(int argc, char** argv) {
    return yx::cli::program_main({"packwright", pw::packwright_gui_main, pw::run_command}, argc, argv);
}
