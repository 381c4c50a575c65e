// assetbench: with no arguments the workbench window opens; with a command
// family ("assetbench card info ...") it runs headless over the same engines.
#include "cli/command.h"
#include "cli/program_frame.h"

int assetbench_gui_main(int argc, char** argv);

int main(int argc, char** argv) {
    return yx::cli::program_main({"assetbench", assetbench_gui_main, ab::run_command_line}, argc, argv);
}
