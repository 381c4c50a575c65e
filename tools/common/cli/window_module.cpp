/*
 * Finds the window module from the folder of the running executable, loads it and hands control to
 * its exported entry. The reason of the latest failed try is kept and printed if no folder gives a
 * usable module.
 */
#include "cli/window_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <iostream>
#include <string>

#include "cli/program_frame.h"

namespace yx::cli {

namespace {

// Where the program's own executable lies.
std::string program_folder() {
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string below is built from the returned length n.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    const std::string exe(path, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

}  // namespace

int run_window_module(const char* program, int argc, char** argv) {
    const std::string folder = program_folder();
    const std::string file = std::string(program) + "_window.so";
    std::string reason = file + " is not installed beside the program";
    for (const char* below : {"/../lib/yx40/tools/", "/../lib/"}) {
        const std::string path = folder + below + file;
        if (::access(path.c_str(), F_OK) != 0) continue;
        // RTLD_NOW resolves every function here, so a missing one counts as a load failure instead
        // of stopping the program once the window runs.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            reason = ::dlerror();  // there, but it does not load (a missing library)
            continue;
        }
        auto* entry = reinterpret_cast<int (*)(int, char**)>(::dlsym(module, kWindowEntry));
        if (entry) return entry(argc, argv);
        reason = file + " has no " + kWindowEntry;
        ::dlclose(module);
    }
    std::cerr << error_lines(program, "cannot open the window: " + reason);
    return kExitFailure;
}

}  // namespace yx::cli
