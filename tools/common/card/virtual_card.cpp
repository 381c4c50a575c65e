#include "card/virtual_card.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "card/card_paths.h"
#include "yxsmc.h"
#include "yxstdio.h"

namespace yx::card {

namespace {

using yx::serial::Status;

constexpr std::size_t kWriteBlock = 32768;

Outcome one(Status status, const std::string& msg, const char* caption) {
    Outcome o;
    o.status = status;
    o.messages.push_back({msg, caption});
    return o;
}

void put_le32(std::uint8_t* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Entries of a directory: full paths, directories with a trailing backslash.
std::vector<std::string> children(const std::string& dir) {
    std::vector<std::string> out;
    udword num = 0;
    if (YxDirEnumNum(dir.c_str(), &num) != SM_OK || num == 0) return out;
    std::vector<YXDIRENTRY> list(num);
    udword got = 0;
    if (YxDirEnumList(dir.c_str(), 0, num, list.data(), &got) != SM_OK && got == 0) return out;
    for (udword i = 0; i < got && i < num; ++i) {
        const char* raw = reinterpret_cast<const char*>(list[i].name);
        std::string name(raw, strnlen(raw, sizeof(list[i].name)));
        if (name.empty() || name[0] == '.') continue;
        std::string path = dir + name;
        YXFILEATTR attr{};
        if (YxFileAttr(path.c_str(), &attr) != SM_OK || !(attr.attr & ATTRIB_DIR)) continue;
        out.push_back(path + "\\");
    }
    return out;
}

}  // namespace

VirtualCard::~VirtualCard() {
    close();
}

LoadResult VirtualCard::load(const std::string& path) {
    close();
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return LoadResult::NotFound;
    if (yxsmc_open(path.c_str()) != 0) return LoadResult::CannotOpen;
    YxFatInit();
    loaded_ = true;
    path_ = path;
    return LoadResult::Ok;
}

void VirtualCard::close() {
    if (!loaded_) return;
    yxsmc_close();
    loaded_ = false;
    path_.clear();
}

// A format that succeeded says so under "확인" (the image's bad-block count
// is information, not an error).
Outcome VirtualCard::format() {
    udword bad = 0;
    if (YxFormat("yx:", FORMAT_NORMAL, &bad) != SM_OK) return one(Status::Failed, text::kFormatFailed, "오류");
    char msg[128];
    std::snprintf(msg, sizeof msg, text::kFormatDone, static_cast<int>(bad));
    return one(Status::Ok, msg, "확인");
}

Outcome VirtualCard::create_dir(const std::string& path) {
    const ERR_CODE err = YxDirCreate(path.c_str(), 0);
    if (err == SM_OK) return one(Status::Ok, text::kAllDone, "확인");
    if (err == ERR_INVALID_PARAM) return one(Status::Refused, text::kParentNotFound, "오류");
    return one(Status::Failed, text::kFailed, "오류");
}

Outcome VirtualCard::remove_dir(const std::string& path) {
    if (YxDirRemove(path.c_str(), ALWAYS_DELETE) == SM_OK) return one(Status::Ok, text::kAllDone, "확인");
    return one(Status::Failed, text::kFailed, "오류");
}

bool VirtualCard::store_file(const std::string& pc_path, const std::string& dir,
                             const std::function<void(int)>& progress) {
    std::ifstream in(pc_path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (end < 0 || end > 0x7FFFFFF0ll) return false;
    const std::uint32_t size = static_cast<std::uint32_t>(end);

    std::string target = dir + yx::serial::file_name_of(pc_path);
    const bool midi = midi_target(target);
    F_HANDLE h = 0;
    if (YxFileCreate(target.c_str(), NOT_IF_EXIST, &h) != SM_OK) return false;

    auto report = [&](std::uint64_t done) {
        if (progress) progress(yx::serial::progress_position(done, size));
    };
    bool ok = true;
    if (midi) {
        std::uint8_t head[8] = {'s', 'b', 'g', ' '};
        put_le32(head + 4, size);
        ok = YxFileWrite(h, head, sizeof head) == SM_OK;
    }
    std::vector<std::uint8_t> block(kWriteBlock);
    std::uint64_t done = 0;
    report(0);
    while (ok && done < size) {
        in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
        const std::size_t n = static_cast<std::size_t>(in.gcount());
        if (n == 0) break;
        ok = YxFileWrite(h, block.data(), static_cast<udword>(n)) == SM_OK;
        done += n;
        report(done);
    }
    ok = YxFileClose(h) == SM_OK && ok && done == size;
    if (!ok) YxFileRemove(target.c_str());
    return ok;
}

std::vector<std::string> VirtualCard::directories() {
    std::vector<std::string> out{"yx:\\"};
    const std::vector<std::string> first = children("yx:\\");
    for (const std::string& d : first) out.push_back(d);
    for (const std::string& d : first)
        for (const std::string& c : children(d)) out.push_back(c);
    return out;
}

}  // namespace yx::card
