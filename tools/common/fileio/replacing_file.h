// A target file that appears only once it was written whole.
//
// The bytes go to a temporary file beside the target; commit() renames it
// over the target, so a failed or abandoned write leaves no broken file
// behind and an existing target untouched. A new file gets the usual
// permissions (0666 less the umask), not the temporary file's 0600; an
// existing one keeps its own, and one that may not be written is refused
// as opening it for writing would be. A target that is a symbolic link is
// written where the link leads.
#pragma once

#include <cstdio>
#include <string>

namespace yx {

class ReplacingFile {
public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile() { abandon(); }

    // Creates the temporary file; null when the folder cannot take it.
    std::FILE* open(const std::string& target);
    // Closes and renames; false (and nothing left) when any step fails.
    bool commit();
    // Closes and removes the temporary file.
    void abandon();

private:
    void note_failure(int error);

    std::FILE* file_ = nullptr;
    std::string given_;  // the target as the caller named it
    std::string target_;
    std::string temp_;
};

// Why this thread's last write to `target` through a ReplacingFile failed
// (an errno value: ENOSPC when the volume filled up under it), 0 when it
// did not fail. Messages that report the failure name the reason with it.
int replacing_file_error(const std::string& target);

}  // namespace yx
