#include "fileio/creation_problem.h"

#include "fileio/replacing_file.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace yx {

namespace {

// "song.sbg" gives ".", and "/song.sbg" gives "/" where a plain cut would leave an empty string.
std::string folder_of_path(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The system's reason, but for a full volume, which the kit says itself in
// the language of the rest of the message.
std::string reason(int error) {
    if (error == ENOSPC) return "디스크에 남은 공간이 없습니다";
    return std::strerror(error);
}

// Creates and removes a scratch file in the folder: what the file system
// itself says (a read-only or full volume) when the rights look right.
int scratch_create_error(const std::string& folder) {
    // mkstemp writes the chosen name over the X's, so scratch then names the file to unlink.
    std::string scratch = folder + "/.yx-create-XXXXXX";
    const int fd = mkstemp(scratch.data());
    if (fd < 0) return errno;
    close(fd);
    unlink(scratch.c_str());
    return 0;
}

}  // namespace

std::string creation_problem(const std::string& path) {
    if (path.empty() || path.back() == '/') return reason(EISDIR);
    // A write that failed under way knows why (a volume that filled up).
    if (const int failed = replacing_file_error(path)) return reason(failed);
    const std::string folder = folder_of_path(path);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) return reason(errno);
    if (!S_ISDIR(st.st_mode)) return reason(ENOTDIR);
    const bool target_there = stat(path.c_str(), &st) == 0;
    if (target_there) {
        if (S_ISDIR(st.st_mode)) return reason(EISDIR);
        if (access(path.c_str(), W_OK) != 0) return reason(errno);
    }
    // A file may be writable in a folder that is not: it is replaced by a
    // new file made beside it, which that folder refuses. Said as such,
    // since "Permission denied" would point at the file.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        const int error = errno;
        if (target_there && error == EACCES) return folder + ": 읽기 전용 폴더라서 파일을 바꿀 수 없습니다";
        return reason(error);
    }
    const int error = scratch_create_error(folder);
    if (error) return reason(error);
    // An empty file can still be made on a full volume; the write fails.
    struct statvfs vfs {};
    if (statvfs(folder.c_str(), &vfs) == 0 && vfs.f_bavail == 0) return reason(ENOSPC);
    return {};
}

std::string with_creation_problem(const std::string& text, const std::string& path) {
    const std::string why = creation_problem(path);
    return why.empty() ? text : text + "\n(" + why + ")";
}

}  // namespace yx
