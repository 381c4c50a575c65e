#include "fileio/replacing_file.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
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

struct Failure {
    std::string target;
    int error = 0;
};
thread_local Failure t_failure;

// A stream that failed on a volume with no room left failed for that: the
// temporary file's bytes still hold the space, so this is asked before it
// is removed.
int stream_error(std::FILE* f, int error) {
    struct statvfs vfs {};
    if (fstatvfs(fileno(f), &vfs) == 0 && vfs.f_bavail == 0) return ENOSPC;
    return error ? error : EIO;
}

}  // namespace

int replacing_file_error(const std::string& target) {
    return t_failure.target == target ? t_failure.error : 0;
}

void ReplacingFile::note_failure(int error) {
    t_failure.target = given_;
    t_failure.error = error;
}

std::FILE* ReplacingFile::open(const std::string& target) {
    abandon();
    given_ = target;
    if (t_failure.target == target) t_failure = {};
    target_ = through_links(target);
    // An existing target keeps its permissions, and one that may not be
    // written is not replaced either.
    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists && ::access(target_.c_str(), W_OK) != 0) {
        note_failure(errno);
        return nullptr;
    }
    temp_ = target_ + ".XXXXXX";
    int fd = mkstemp(temp_.data());
    if (fd < 0) {
        note_failure(errno);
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
    // errno still holds what the failed write said, unless the flush
    // fails for a reason of its own.
    if (std::fflush(file_) != 0 || std::ferror(file_)) {
        note_failure(stream_error(file_, errno));
        abandon();
        return false;
    }
    errno = 0;
    bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    ok = ok && std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        note_failure(errno ? errno : EIO);
        abandon();
    }
    temp_.clear();
    return ok;
}

void ReplacingFile::abandon() {
    // A caller gives up on a stream whose write failed: say why first.
    if (file_ && std::ferror(file_)) note_failure(stream_error(file_, errno));
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace yx
