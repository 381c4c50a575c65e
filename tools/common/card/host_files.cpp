/*
 * Moves whole files between the PC's disk and a byte vector. Reading takes only regular files and
 * hands back either the complete content or an empty vector; writing goes through a ReplacingFile
 * whose commit is the last step, so an early return never commits.
 */
#include "card/host_files.h"

#include <sys/stat.h>

#include <cstdio>

#include "fileio/replacing_file.h"

namespace yx::card {

bool read_host_file(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    struct stat st{};
    // Tests the opened handle, not the path, so the file checked is the file read; fopen in "rb"
    // can succeed on a directory.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return false;
    }
    // One read of the size the file has; a file that grows meanwhile is
    // read on to its end.
    bytes.resize((size_t)st.st_size);
    size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    bool ok = got == bytes.size();
    if (ok) {
        uint8_t more[65536];
        size_t n;
        while ((n = std::fread(more, 1, sizeof more, f)) > 0) bytes.insert(bytes.end(), more, more + n);
    }
    ok = ok && !std::ferror(f);
    std::fclose(f);
    if (!ok) bytes.clear();
    return ok;
}

bool write_host_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    yx::ReplacingFile out;
    std::FILE* f = out.open(path);
    if (!f) return false;
    // An empty vector skips fwrite, whose data() may be null, and still commits an empty file.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
    return out.commit();
}

}  // namespace yx::card
