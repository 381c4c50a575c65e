#include "card/card_volume.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "yxsmc.h"
#include "yxstdio/mediafat/mediafat_internal.h"

namespace yx::card {

namespace {

const char kRoot[] = "yx:\\";
constexpr size_t kPutBlock = 32768;  // the card utility's write size
constexpr size_t kGetBlock = 1 << 20;

// "yx:" and "yx:\dir" become "yx:\" and "yx:\dir\".
std::string as_dir(const std::string& dir) {
    std::string d = dir;
    if (d.empty() || d.back() != '\\') d += '\\';
    return d;
}

bool ends_with_mid(const std::string& name) {
    if (name.size() < 3) return false;
    std::string tail = name.substr(name.size() - 3);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return tail == "mid";
}

}  // namespace

CardVolume::~CardVolume() { close(); }

bool CardVolume::open(const std::string& path, std::string& error) {
    close();
    if (yxsmc_open(path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    open_ = true;
    YxFatInit();
    return true;
}

void CardVolume::close() {
    if (!open_) return;
    yxsmc_close();
    open_ = false;
}

int CardVolume::format(const std::string& label, bool rescue, unsigned& bad_blocks) {
    udword bad = 0;
    ERR_CODE err = smFormatVol("yx:", label.c_str(), rescue ? FORMAT_RESCUE : FORMAT_NORMAL, &bad);
    bad_blocks = bad;
    return err;
}

int CardVolume::list(const std::string& dir, std::vector<Entry>& entries) {
    entries.clear();
    const std::string d = as_dir(dir);
    udword num = 0;
    ERR_CODE err = YxDirEnumNum(d.c_str(), &num);
    if (err != SM_OK || num == 0) return err;
    // Entries with their attributes in one pass: names written by other
    // systems (a volume label with a blank) need not form a valid path.
    std::vector<sDIR_ENTRY_EX> raw(num);
    udword got = 0;
    err = smReadDirEx(d.c_str(), 0, num, raw.data(), &got);
    if (err != SM_OK && err != ERR_EOF) return err;
    for (udword i = 0; i < got; ++i) entries.push_back({(const char*)raw[i].name, raw[i].stat});
    return SM_OK;
}

int CardVolume::tree(std::vector<std::string>& dirs) {
    dirs.assign(1, kRoot);
    for (size_t i = 0; i < dirs.size(); ++i) {
        std::vector<Entry> entries;
        int err = list(dirs[i], entries);
        if (err != SM_OK) return err;
        for (const Entry& e : entries)
            if ((e.attr.attr & ATTRIB_DIR) && e.name[0] != '.') dirs.push_back(dirs[i] + e.name + "\\");
    }
    return SM_OK;
}

int CardVolume::make_dir(const std::string& path) { return YxDirCreate(path.c_str(), 0); }

int CardVolume::remove_dir(const std::string& path) {
    YXFILEATTR attr;
    ERR_CODE err = YxFileAttr(path.c_str(), &attr);
    if (err != SM_OK) return err;
    if (!(attr.attr & ATTRIB_DIR)) return ERR_INVALID_PARAM;
    return YxDirRemove(path.c_str(), ALWAYS_DELETE);
}

int CardVolume::remove_file(const std::string& path) { return YxFileRemove(path.c_str()); }

bool is_short_name(const std::string& name) {
    if (name.empty() || name.size() > MAX_FILE_NAME_LEN || name == "." || name == "..") return false;
    if (name.find_first_of("\\:") != std::string::npos) return false;
    ubyte fat[12];
    return sm_ConvertToFATName(name.c_str(), fat) == 0;
}

int CardVolume::put(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes,
                    std::string* stored_as, const std::function<void(size_t written)>& progress) {
    if (!is_short_name(name)) return ERR_INVALID_PARAM;
    std::string target = name;
    std::vector<uint8_t> data;
    const std::vector<uint8_t>* src = &bytes;
    if (ends_with_mid(name)) {
        target.replace(target.size() - 3, 3, "sbg");
        data = {'s', 'b', 'g', ' '};
        for (int i = 0; i < 4; ++i) data.push_back((uint8_t)(bytes.size() >> (8 * i)));
        data.insert(data.end(), bytes.begin(), bytes.end());
        src = &data;
    }
    const std::string path = as_dir(dir) + target;
    if (stored_as) *stored_as = path;
    F_HANDLE h;
    ERR_CODE err = YxFileCreate(path.c_str(), NOT_IF_EXIST, &h);
    if (err != SM_OK) return err;
    const size_t header = src->size() - bytes.size();
    for (size_t pos = 0; pos < src->size() && err == SM_OK; pos += kPutBlock) {
        udword n = (udword)std::min(kPutBlock, src->size() - pos);
        err = YxFileWrite(h, src->data() + pos, n);
        if (progress && err == SM_OK) progress(pos + n - std::min(header, pos + n));
    }
    ERR_CODE close_err = YxFileClose(h);
    if (err == SM_OK) err = close_err;
    // Nothing half-written stays on the card.
    if (err != SM_OK) YxFileRemove(path.c_str());
    return err;
}

// The entry's size against its cluster chain: a size the chain cannot
// hold, a chain that loops or runs into a free cluster, or one longer than
// its size needs are damage, not data.
int CardVolume::check_chain(const std::string& path, const YXFILEATTR& attr) {
    const udword cs = sm_ClusterBytes(0);
    if (attr.cluster == 0) {
        if (attr.size == 0) return SM_OK;
        detail_ = path + ": the entry claims " + std::to_string(attr.size) + " bytes but has no cluster";
        return ERR_INCORRECT_FAT;
    }
    udword len = 0;
    if (sm_ChainLength(0, attr.cluster, &len) != SM_OK) {
        detail_ = path + ": the cluster chain from cluster " + std::to_string(attr.cluster) +
                  " is broken (it loops or runs into a free cluster after " + std::to_string(len) + " clusters)";
        return ERR_INCORRECT_FAT;
    }
    const uint64_t holds = (uint64_t)len * cs;
    const uint64_t need = attr.size == 0 ? 1 : ((uint64_t)attr.size + cs - 1) / cs;
    if (attr.size > holds) {
        detail_ = path + ": the entry claims " + std::to_string(attr.size) + " bytes but its chain of " +
                  std::to_string(len) + " clusters holds " + std::to_string(holds);
        return ERR_INCORRECT_FAT;
    }
    if (len > need) {
        detail_ = path + ": its chain of " + std::to_string(len) + " clusters is longer than its " +
                  std::to_string(attr.size) + " bytes need (" + std::to_string(need) + ")";
        return ERR_INCORRECT_FAT;
    }
    return SM_OK;
}

int CardVolume::get(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    detail_.clear();
    YXFILEATTR attr{};
    ERR_CODE err = YxFileAttr(path.c_str(), &attr);
    if (err != SM_OK) return err;
    if (attr.attr & ATTRIB_DIR) {
        detail_ = path + ": a directory, not a file";
        return ERR_INVALID_PARAM;
    }
    // Nothing is allocated for a size the card cannot back.
    if (int bad = check_chain(path, attr)) return bad;
    F_HANDLE h;
    err = YxFileOpen(path.c_str(), OPEN_R, &h);
    if (err != SM_OK) return err;
    bytes.resize(attr.size);
    size_t pos = 0;
    while (pos < bytes.size()) {
        udword n = 0;
        err = YxFileRead(h, bytes.data() + pos, (udword)std::min(kGetBlock, bytes.size() - pos), &n);
        pos += n;
        if (err != SM_OK || n == 0) break;
    }
    bytes.resize(pos);
    ERR_CODE close_err = YxFileClose(h);
    if (err == SM_OK || err == ERR_EOF) err = pos == attr.size ? close_err : ERR_EOF;
    return err;
}

int CardVolume::volume_info(sVOL_INFO& info) { return smGetVolInfo("yx:", &info); }

int CardVolume::export_sectors(std::vector<uint8_t>& image) {
    image.clear();
    const sDEV_INFO* dev = nullptr;
    ERR_CODE err = smlGetDeviceInfo(0, &dev);
    if (err != SM_OK) return err;
    const size_t block_bytes = (size_t)dev->SpB * 512;
    image.assign((size_t)dev->allS * 512, 0);
    for (udword b = 0; b * dev->SpB < dev->allS; ++b) {
        err = smlReadBlock(0, b, 0, image.data() + b * block_bytes, (udword)block_bytes);
        if (err == ERR_INVALID_BLOCK) {
            std::fill_n(image.begin() + b * block_bytes, block_bytes, 0);
            continue;
        }
        if (err != SM_OK && err != ERR_ECC_CORRECTABLE) return err;
    }
    return SM_OK;
}

int CardVolume::import_sectors(const std::vector<uint8_t>& image) {
    const sDEV_INFO* dev = nullptr;
    ERR_CODE err = smlGetDeviceInfo(0, &dev);
    if (err != SM_OK) return err;
    const size_t block_bytes = (size_t)dev->SpB * 512;
    if (image.size() != (size_t)dev->allS * 512) return ERR_INVALID_PARAM;
    std::vector<uint8_t> card(block_bytes);
    for (udword b = 0; b * dev->SpB < dev->allS; ++b) {
        const uint8_t* want = image.data() + b * block_bytes;
        err = smlReadBlock(0, b, 0, card.data(), (udword)block_bytes);
        if (err == ERR_INVALID_BLOCK) std::fill(card.begin(), card.end(), 0);
        else if (err != SM_OK && err != ERR_ECC_CORRECTABLE) return err;
        if (std::equal(card.begin(), card.end(), want)) continue;
        err = smcUpdateBlock(0, b, 0, want, (udword)block_bytes);
        if (err != SM_OK) return err;
    }
    // The file system reads the new volume afresh.
    return YxFatInit();
}

}  // namespace yx::card
