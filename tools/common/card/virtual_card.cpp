/*
 * Turns the card utility's requests into calls on one CardVolume and turns the engine's status
 * codes into captioned messages. Paths from the PC side pass through to_card_name before they
 * reach the volume, and a name it rejects is refused without touching the card. A load closes the
 * earlier image first, so after a failed load nothing is loaded and only the error text remains.
 */
#include "card/virtual_card.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "card/card_names.h"
#include "card/host_files.h"
#include "pathinfo/path_info.h"

namespace yx::card {

namespace {

using yx::serial::Status;

Outcome one(Status status, const std::string& msg, const char* caption) {
    Outcome o;
    o.status = status;
    o.messages.push_back({msg, caption});
    return o;
}

// Backslashes after "yx:\": 0 for the root, 1 for "yx:\game\", ...
int depth(const std::string& dir) {
    int n = 0;
    for (char c : dir) n += c == '\\';
    return n - 1;
}

}  // namespace

VirtualCard::~VirtualCard() {
    close();
}

LoadResult VirtualCard::load(const std::string& path) {
    // Runs before the new path is even checked, so a failure below leaves path_ empty instead of
    // naming the earlier image.
    close();
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        load_error_ = text::kNotFound;
        return LoadResult::NotFound;
    }
    std::string error;
    if (!volume_.open(path, error)) {
        // The volume's own text is kept only for a locked image; other open failures get the
        // general message.
        load_error_ = volume_.in_use() ? error : text::kCannotOpen;
        return volume_.in_use() ? LoadResult::InUse : LoadResult::CannotOpen;
    }
    load_error_.clear();
    path_ = path;
    return LoadResult::Ok;
}

void VirtualCard::close() {
    volume_.close();
    path_.clear();
}

// A format that succeeded says so under "확인": the bad-block count is
// information, not an error.
Outcome VirtualCard::format() {
    unsigned bad = 0;
    if (volume_.format("", false, bad) != SM_OK) return one(Status::Failed, text::kFormatFailed, "오류");
    // The Korean letters take three bytes each in UTF-8, so the text is 54 bytes without the
    // number, and 128 has room for any int.
    char msg[128];
    std::snprintf(msg, sizeof msg, text::kFormatDone, static_cast<int>(bad));
    return one(Status::Ok, msg, "확인");
}

Outcome VirtualCard::create_dir(const std::string& path) {
    std::string card, why;
    if (!to_card_name(path, card, why)) return one(Status::Refused, why, "오류");
    const int err = volume_.make_dir(card);
    if (err == SM_OK) return one(Status::Ok, text::kAllDone, "확인");
    // This code is reported as a missing parent and as Refused, apart from the general failure
    // below.
    if (err == ERR_INVALID_PARAM) return one(Status::Refused, text::kParentNotFound, "오류");
    return one(Status::Failed, text::kFailed, "오류");
}

Outcome VirtualCard::remove_dir(const std::string& path) {
    std::string card, why;
    if (!to_card_name(path, card, why)) return one(Status::Refused, why, "오류");
    if (volume_.remove_dir(card) == SM_OK) return one(Status::Ok, text::kAllDone, "확인");
    return one(Status::Failed, text::kFailed, "오류");
}

bool VirtualCard::store_file(const std::string& pc_path, const std::string& dir,
                             const std::function<void(int)>& progress) {
    std::vector<std::uint8_t> bytes;
    if (!read_host_file(pc_path, bytes)) return false;
    if (progress) progress(0);
    auto written = [&](std::size_t done) {
        if (progress) progress(yx::serial::progress_position(done, bytes.size()));
    };
    // The PC name (UTF-8) is stored in KS C 5601; one the card cannot hold
    // fails the transfer.
    std::string name, card_dir, why;
    // The reason in why is dropped here, since the bool result has no place for it.
    if (!to_card_name(yx::serial::file_name_of(pc_path), name, why) || !to_card_name(dir, card_dir, why)) return false;
    return volume_.put(card_dir, name, bytes, nullptr, written) == SM_OK;
}

// Errors while reading the image are not reported: what was found is shown.
std::vector<std::string> VirtualCard::directories() {
    std::vector<std::string> all;
    volume_.tree(all);
    // The tree always gets a root to show, even when the walk found nothing.
    if (all.empty()) all.push_back("yx:\\");
    std::vector<std::string> out;
    // Depth 2 is the last level kept: "yx:\a\b\" has three backslashes and 3 - 1 = 2, while
    // "yx:\a\b\c\" gives 3 and is left out.
    for (const std::string& d : all)
        if (depth(d) <= 2) out.push_back(lower_ascii(to_pc_name(d)));
    return out;
}

}  // namespace yx::card
