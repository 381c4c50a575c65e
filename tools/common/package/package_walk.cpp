// Walking a source folder into the entry list: depth first, each folder
// entry before its contents.
//
// Items are taken in byte order of their names, so the same tree always
// gives the same package. Symbolic links are not followed: one that leads
// out of the chosen folder would pack what the user did not choose (a
// link to /usr/share/doc, or to ".." and the parent's other folders), and
// one that leads to an item inside it would pack that item twice, or
// forever for a link back up. Both are skipped and named in
// skipped_links(); a link that leads nowhere fails the walk, as any item
// that cannot be read. Files are only looked at here:
// their size is taken; the contents are copied when the package is written,
// and a file that cannot be opened then fails the write under its own name
// (the package is built under a temporary name, so nothing is left behind).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "package/package.h"
#include "text/console_text.h"
#include "text/console_text_decode.h"

namespace yx {

namespace {

struct FolderId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FolderId&) const = default;
};

// Names of a folder's items without "." and "..", sorted; false when the
// folder cannot be listed.
bool list_folder(const std::string& folder, std::vector<std::string>& names) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* item = readdir(dir)) {
        if (!std::strcmp(item->d_name, ".") || !std::strcmp(item->d_name, "..")) continue;
        names.emplace_back(item->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}

// The path with every link resolved, "" when it leads nowhere.
std::string resolved(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string out(real);
    std::free(real);
    return out;
}

bool inside(const std::string& path, const std::string& folder) {
    if (folder == "/") return true;
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

}  // namespace

class PackageWalk {
public:
    PackageWalk(Package& package, std::string root) : package_(package), root_(std::move(root)) {}

    int walk(const std::string& folder, const std::string& relative) {
        struct stat st {};
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return package_.fail(kPackageCannotOpen, folder, "소스 폴더를 열 수 없습니다");
        ancestors_.push_back({st.st_dev, st.st_ino});
        int rc = walk_items(folder, relative);
        ancestors_.pop_back();
        return rc;
    }

private:
    int walk_items(const std::string& folder, const std::string& relative) {
        std::vector<std::string> names;
        if (!list_folder(folder, names))
            return package_.fail(kPackageCannotOpen, folder, "폴더를 읽을 수 없습니다");
        // Items are looked at relative to their folder: one name to look up
        // instead of the whole path, for every item of a large tree.
        const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return package_.fail(kPackageCannotOpen, folder, "폴더를 읽을 수 없습니다");
        int rc = kPackageOk;
        for (const std::string& name : names) {
            rc = take_item(dir, folder + "/" + name, relative, name);
            if (rc != kPackageOk) break;
        }
        close(dir);
        return rc;
    }

    int take_item(int dir, const std::string& full, const std::string& relative, const std::string& name) {
        int rc = check_names(full, relative, name);
        if (rc != kPackageOk) return rc;
        struct stat st {};
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return package_.fail(kPackageCannotOpen, full);
        if (S_ISLNK(st.st_mode)) return skip_link(full);
        if (S_ISDIR(st.st_mode)) return take_folder(full, relative, name, st);
        if (!S_ISREG(st.st_mode))
            return package_.fail(kPackageCannotOpen, full, "일반 파일이 아닙니다");
        return take_file(full, relative, name, st);
    }

    // The one-byte lengths carry at most 254 console bytes; a backslash
    // inside a name would read as a deeper folder on the console.
    int check_names(const std::string& full, const std::string& relative,
                    const std::string& name) {
        if (!console_can_hold(name))
            return package_.fail(kPackageBadName, full, "콘솔에서 쓸 수 없는 문자가 이름에 들어 있습니다");
        if (console_length(name) > kMaxEntryText)
            return package_.fail(kPackageBadName, full, "이름이 254바이트를 넘습니다");
        if (console_length(relative) > kMaxEntryText)
            return package_.fail(kPackageBadName, full, "상대 경로가 254바이트를 넘습니다");
        if (name.find('\\') != std::string::npos)
            return package_.fail(kPackageBadName, full, "이름에 '\\' 문자가 들어 있습니다");
        return kPackageOk;
    }

    int skip_link(const std::string& full) {
        const std::string target = resolved(full);
        if (target.empty()) return package_.fail(kPackageCannotOpen, full, "링크가 가리키는 항목이 없습니다");
        package_.skipped_links_.push_back({full, !inside(target, root_)});
        return kPackageOk;
    }

    // A folder met again below itself (a bind mount) would never end.
    int take_folder(const std::string& full, const std::string& relative,
                    const std::string& name, const struct stat& st) {
        FolderId id{st.st_dev, st.st_ino};
        if (std::find(ancestors_.begin(), ancestors_.end(), id) != ancestors_.end()) {
            package_.skipped_links_.push_back({full, false});
            return kPackageOk;
        }
        PackageEntry entry;
        entry.type = kEntryFolder;
        entry.path = relative;
        entry.name = name;
        package_.list.entries.push_back(std::move(entry));
        return walk(full, relative + "\\" + name);
    }

    int take_file(const std::string& full, const std::string& relative,
                  const std::string& name, const struct stat& st) {
        if (static_cast<unsigned long long>(st.st_size) > 0xFFFFFFFFull)
            return package_.fail(kPackageTooLarge, full);
        PackageEntry entry;
        entry.type = kEntryFile;
        entry.path = relative;
        entry.name = name;
        entry.size = static_cast<std::uint32_t>(st.st_size);
        entry.source = full;
        entry.source_device = st.st_dev;
        entry.source_inode = st.st_ino;
        package_.list.entries.push_back(std::move(entry));
        return kPackageOk;
    }

    Package& package_;
    const std::string root_;  // the chosen folder, links resolved
    std::vector<FolderId> ancestors_;
};

int Package::build(const std::string& source_folder) {
    result_ = kPackageOk;
    failed_item_.clear();
    failure_detail_.clear();
    skipped_links_.clear();
    list = PackageEntryList{};
    std::string folder = source_folder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    int rc = PackageWalk(*this, resolved(folder)).walk(folder, "");
    if (rc != kPackageOk) return rc;
    list.entries.push_back(PackageEntry{});  // the end entry
    list.declared_count = static_cast<std::uint32_t>(list.entries.size());
    return kPackageOk;
}

}  // namespace yx
