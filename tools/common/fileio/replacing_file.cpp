#include "fileio/replacing_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace yx {

namespace {

mode_t creation_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A target that is a symbolic link is written where the link leads, so the
// link stays and keeps pointing at the new file.
std::string through_links(const std::string& target) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(target, ec)) return target;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(target, ec);
    return ec ? target : resolved.string();
}

}  // namespace

std::FILE* ReplacingFile::open(const std::string& target) {
    abandon();
    target_ = through_links(target);
    // An existing target keeps its permissions, and one that may not be
    // written is not replaced either.
    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists && ::access(target_.c_str(), W_OK) != 0) return nullptr;
    temp_ = target_ + ".XXXXXX";
    int fd = mkstemp(temp_.data());
    if (fd < 0) {
        temp_.clear();
        return nullptr;
    }
    fchmod(fd, exists ? existing.st_mode & 07777 : creation_mode());
    file_ = fdopen(fd, "wb");
    if (!file_) {
        close(fd);
        abandon();
    }
    return file_;
}

bool ReplacingFile::commit() {
    if (!file_) return false;
    bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    ok = ok && std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) abandon();
    temp_.clear();
    return ok;
}

void ReplacingFile::abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace yx
