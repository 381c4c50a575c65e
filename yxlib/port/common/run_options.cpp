// Pieces of the command line both runners share.
#include "run_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

bool yxhost_parse_uint(const char* s, unsigned long long max, unsigned long long& out) {
    if (!s || !*s || *s == '-') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(s, &end, 10);
    if (errno || *end || v > max) return false;
    out = v;
    return true;
}

// What can be told before the run about a file written at its end: its
// folder exists and it is not a folder itself. Later failures (a full disk)
// give the output status.
bool yxhost_output_usable(const char* prog, const char* what, const char* path) {
    std::string dir = path;
    const size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    struct stat st;
    const char* why = nullptr;
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) why = "it is a folder";
    else if (stat(dir.c_str(), &st) != 0) why = "its folder does not exist";
    else if (!S_ISDIR(st.st_mode)) why = "its folder is not a folder";
    if (!why) return true;
    std::fprintf(stderr, "%s: cannot write %s '%s': %s\n", prog, what, path, why);
    return false;
}
