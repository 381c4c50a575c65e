// stampwright: with no arguments the Stampwright dialog opens; with
// --axf/--icon/--title/-o it builds the FXE file headless over the same engine.
#include "cli/program_frame.h"
#include "cli/stampwright_cli.h"
#include "gui/stampwright_dialog.h"

int main(int argc, char** argv) {
    return yx::cli::program_main({"stampwright", sw::stampwright_gui_main, sw::run_command}, argc, argv);
}
