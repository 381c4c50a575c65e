#include "fileio/replacing_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace yx {

namespace {

mode_t creation_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::FILE* ReplacingFile::open(const std::string& target) {
    abandon();
    target_ = target;
    temp_ = target + ".XXXXXX";
    int fd = mkstemp(temp_.data());
    if (fd < 0) {
        temp_.clear();
        return nullptr;
    }
    fchmod(fd, creation_mode());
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
