// Scratch files of tests and fuzz targets. They go to TMPDIR (else /tmp),
// carry the process id so parallel runs never meet, and are removed when
// the process ends, also when a fuzz target stops through exit(): card
// images are megabytes each, and a run that leaves them fills the disk.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <deque>

namespace yxtest {

inline std::string scratch_dir() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

namespace detail {
inline std::deque<std::string>& scratch_files() {  // a deque keeps handed-out strings in place
    static std::deque<std::string> files;
    return files;
}
inline void remove_scratch_files() {
    for (const auto& path : scratch_files()) std::remove(path.c_str());
}
}  // namespace detail

// "DIR/STEM_PID_NAME", removed at exit. The string stays valid until then.
inline const std::string& scratch_file(const std::string& stem, const std::string& name = {}) {
    auto& files = detail::scratch_files();
    if (files.empty()) std::atexit(detail::remove_scratch_files);
    std::string path = scratch_dir() + "/" + stem + "_" + std::to_string(::getpid());
    if (!name.empty()) path += "_" + name;
    for (const auto& known : files)
        if (known == path) return known;
    files.push_back(path);
    return files.back();
}

}  // namespace yxtest
