// The runner's entry: a console application linked with the host port gets
// this main, which boots the virtual console and runs its YxMain.
#include "runner.h"

int main(int argc, char** argv) { return yxhost_runner_main(argc, argv); }
