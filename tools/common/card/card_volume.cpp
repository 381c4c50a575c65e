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
constexpr size_t kGetBlock = 256 * 1024;
// A batch of puts is listed at the latest once this much is pending, so a
// cut never takes more than a second or so of copying with it.
constexpr uint64_t kBatchBytes = 1 << 20;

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

struct CardVolume::Pending {
    sUNLISTED_FILE file;
    std::string path;
    uint64_t size = 0;
    ubyte fat_name[12];  // the name as the directory stores it
};

CardVolume::CardVolume() = default;
CardVolume::~CardVolume() { close(); }

bool CardVolume::open(const std::string& path, std::string& error, Access access) {
    close();
    const int rc = access == Access::ReadOnly ? yxsmc_open_readonly(path.c_str()) : yxsmc_open(path.c_str());
    if (rc != 0) {
        // Another program holding the image is named by the lock's refusal.
        in_use_ = errno == EBUSY;
        error = in_use_ && *yxsmc_refusal() ? std::string(yxsmc_refusal()) : path + ": " + std::strerror(errno);
        return false;
    }
    in_use_ = false;
    open_ = true;
    // An unformatted or damaged volume still opens (to be formatted, checked
    // or repaired); every later call meets the mount's error itself.
    mount_error_ = YxFatInit();
    return true;
}

int CardVolume::close() {
    if (!open_) return SM_OK;
    const int err = list_puts();
    yxsmc_close();
    open_ = false;
    return err;
}

int CardVolume::format(const std::string& label, bool rescue, unsigned& bad_blocks) {
    if (int err = list_puts()) return err;
    udword bad = 0;
    // Without a label the volume gets the name FAT tools give an unnamed
    // one: eleven blanks read to them as a damaged label.
    const std::string name = label.empty() ? "NO NAME" : label;
    ERR_CODE err = smFormatVol("yx:", name.c_str(), rescue ? FORMAT_RESCUE : FORMAT_NORMAL, &bad);
    bad_blocks = bad;
    return err;
}

int CardVolume::list(const std::string& dir, std::vector<Entry>& entries) {
    if (int err = list_puts()) return err;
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

int CardVolume::make_dir(const std::string& path) {
    if (int err = list_puts()) return err;
    return YxDirCreate(path.c_str(), 0);
}

int CardVolume::remove_dir(const std::string& path) {
    if (int err = list_puts()) return err;
    YXFILEATTR attr;
    ERR_CODE err = YxFileAttr(path.c_str(), &attr);
    if (err != SM_OK) return err;
    if (!(attr.attr & ATTRIB_DIR)) return ERR_INVALID_PARAM;
    return YxDirRemove(path.c_str(), ALWAYS_DELETE);
}

int CardVolume::remove_file(const std::string& path) {
    if (int err = list_puts()) return err;
    return YxFileRemove(path.c_str());
}

bool is_short_name(const std::string& name) {
    return smCheckCardName(name.data(), (udword)name.size()) == CARD_NAME_OK;
}

int CardVolume::put(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes,
                    std::string* stored_as, const std::function<void(size_t written)>& progress) {
    PutOptions opt;
    opt.stored_as = stored_as;
    opt.progress = progress;
    return put_bytes(dir, name, bytes.data(), bytes.size(), opt);
}

int CardVolume::put_from(const std::string& dir, const std::string& name, uint64_t size, const Source& source,
                         const PutOptions& opt) {
    return put_stream(dir, name, size, &source, nullptr, opt);
}

int CardVolume::put_bytes(const std::string& dir, const std::string& name, const uint8_t* bytes, uint64_t size,
                          const PutOptions& opt) {
    return put_stream(dir, name, size, nullptr, bytes, opt);
}

int CardVolume::put_stream(const std::string& dir, const std::string& name, uint64_t size, const Source* source,
                           const uint8_t* bytes, const PutOptions& opt) {
    detail_.clear();
    if (!is_short_name(name)) return ERR_INVALID_PARAM;
    std::string target = name;
    std::vector<uint8_t> header;
    if (ends_with_mid(name)) {
        target.replace(target.size() - 3, 3, "sbg");
        header = {'s', 'b', 'g', ' '};
        for (int i = 0; i < 4; ++i) header.push_back((uint8_t)(size >> (8 * i)));
    }
    // A card file's size is a 32-bit number.
    if (size + header.size() > 0xFFFFFFFFull) {
        detail_ = name + ": " + std::to_string(size) + " bytes do not fit a card file (at most 4 GiB - 1)";
        return ERR_INVALID_PARAM;
    }
    const std::string path = as_dir(dir) + target;
    if (opt.stored_as) *opt.stored_as = path;
    // A pending put of the same name is listed first, so the create sees it.
    if (pending_holds(path))
        if (int e = list_puts()) return e;
    // The file is listed only at its close, after its data and its FAT: a
    // cut or a failure on the way leaves no file rather than a short one,
    // and a small file costs its data block and one rewrite of each block
    // that holds the FAT and the entry.
    F_HANDLE h;
    ERR_CODE err = sm_CreateFileUnlisted(path.c_str(), opt.replace ? ALWAYS_CREATE : NOT_IF_EXIST, &h);
    if (err != SM_OK) return err;
    // Pieces of 32 KiB as the card utility writes them; the header leads
    // the first piece. Bytes in memory are written from where they lie,
    // but for the piece the header leads.
    std::vector<uint8_t> buf(kPutBlock);
    std::copy(header.begin(), header.end(), buf.begin());
    size_t lead = header.size();
    uint64_t done = 0;
    while ((done < size || lead > 0) && err == SM_OK) {
        const size_t want = (size_t)std::min<uint64_t>(buf.size() - lead, size - done);
        const uint8_t* piece = buf.data();
        size_t n = want;
        if (bytes && lead == 0)
            piece = bytes + done;
        else if (bytes)
            std::memcpy(buf.data() + lead, bytes + done, want);
        else if (want != 0)
            n = (*source)(buf.data() + lead, want);
        if (n != want) {
            detail_ = name + ": the PC file could not be read whole";
            err = ERR_INTERNAL;
            break;
        }
        err = YxFileWrite(h, piece, (udword)(lead + n));
        lead = 0;
        done += n;
        if (opt.progress && err == SM_OK) opt.progress((size_t)done);
    }
    if (err != SM_OK) {
        sm_AbandonFile(h);
        return err;
    }
    if (batch_ > 1) {
        Pending p;
        err = sm_CloseUnlisted(h, &p.file);
        if (err != SM_OK) return err;
        p.path = path;
        p.size = size;
        sm_ConvertToFATName(p.file.name, p.fat_name);
        pending_.push_back(std::move(p));
        uint64_t bytes = 0;
        for (const Pending& q : pending_) bytes += q.size;
        return pending_.size() >= batch_ || bytes >= kBatchBytes ? list_puts() : SM_OK;
    }
    err = YxFileClose(h);
    // A close that failed after the entry went out must not leave it; a
    // refused entry (the name taken, the root full) never went out, and
    // the name may be another file's.
    if (err != SM_OK && err != ERR_FILE_EXIST && err != ERR_OUT_OF_ROOT_ENTRY) YxFileRemove(path.c_str());
    return err;
}

int CardVolume::batch_puts(size_t files, Listed listed) {
    const int err = list_puts();
    batch_ = files;
    listed_ = std::move(listed);
    return err;
}

bool CardVolume::pending_holds(const std::string& path) {
    if (pending_.empty()) return false;
    F_HANDLE parent;
    char last[MAX_FILE_NAME_LEN + 1];
    ubyte name[12];
    if (sm_ResolveParent(0, path.c_str(), &parent, last) != SM_OK) return false;
    sm_ConvertToFATName(last, name);
    for (const Pending& p : pending_)
        if (p.file.parent == parent && std::memcmp(name, p.fat_name, 11) == 0) return true;
    return false;
}

int CardVolume::list_puts() {
    if (pending_.empty()) return SM_OK;
    std::vector<Pending> batch;
    batch.swap(pending_);
    std::vector<sUNLISTED_FILE> files;
    for (const Pending& p : batch) files.push_back(p.file);
    udword listed = 0;
    const ERR_CODE err = sm_ListFiles(0, files.data(), (udword)files.size(), &listed);
    for (udword i = 0; i < listed; ++i)
        if (listed_) listed_(batch[i].path, batch[i].size);
    if (err == SM_OK) return SM_OK;
    detail_ = batch[listed].path;
    // A write that failed may have left entries of the rest: none stays.
    if (err != ERR_FILE_EXIST && err != ERR_OUT_OF_ROOT_ENTRY)
        for (size_t i = listed; i < batch.size(); ++i) YxFileRemove(batch[i].path.c_str());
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
    return get_to(path, [&](uint64_t size) { bytes.reserve((size_t)size); },
                  [&](const uint8_t* p, size_t n) {
                      bytes.insert(bytes.end(), p, p + n);
                      return true;
                  });
}

int CardVolume::get_to(const std::string& path, const std::function<void(uint64_t size)>& start, const Sink& sink) {
    if (int err = list_puts()) return err;
    detail_.clear();
    YXFILEATTR attr{};
    ERR_CODE err = YxFileAttr(path.c_str(), &attr);
    if (err != SM_OK) return err;
    if (attr.attr & ATTRIB_DIR) {
        detail_ = path + ": a directory, not a file";
        return ERR_INVALID_PARAM;
    }
    // Nothing is taken on trust for a size the card cannot back.
    if (int bad = check_chain(path, attr)) return bad;
    if (start) start(attr.size);
    F_HANDLE h;
    err = YxFileOpen(path.c_str(), OPEN_R, &h);
    if (err != SM_OK) return err;
    std::vector<uint8_t> buf(std::min<size_t>(kGetBlock, std::max<size_t>(attr.size, 1)));
    size_t pos = 0;
    while (pos < attr.size) {
        udword n = 0;
        err = YxFileRead(h, buf.data(), (udword)std::min(buf.size(), attr.size - pos), &n);
        if (n > 0 && !sink(buf.data(), n)) {
            detail_ = path + ": the PC file could not be written";
            err = ERR_INTERNAL;
            break;
        }
        pos += n;
        if (err != SM_OK || n == 0) break;
    }
    ERR_CODE close_err = YxFileClose(h);
    if (err == SM_OK || err == ERR_EOF) err = pos == attr.size ? close_err : ERR_EOF;
    return err;
}

int CardVolume::volume_info(sVOL_INFO& info) {
    if (int err = list_puts()) return err;
    return smGetVolInfo("yx:", &info);
}

int CardVolume::export_sectors(std::vector<uint8_t>& image) {
    if (int err = list_puts()) return err;
    image.clear();
    const sDEV_INFO* dev = nullptr;
    ERR_CODE err = smlGetDeviceInfo(0, &dev);
    if (err != SM_OK) return err;
    const size_t block_bytes = (size_t)dev->SpB * 512;
    image.assign((size_t)dev->allS * 512, 0);
    unreadable_.clear();
    for (udword b = 0; b * dev->SpB < dev->allS; ++b) {
        err = smlReadBlock(0, b, 0, image.data() + b * block_bytes, (udword)block_bytes);
        if (err == ERR_INVALID_BLOCK) {
            std::fill_n(image.begin() + b * block_bytes, block_bytes, 0);
            continue;
        }
        if (err == SM_OK || err == ERR_ECC_CORRECTABLE) continue;
        // A block that does not read whole is taken a sector at a time;
        // what cannot be read is zeros, and named.
        for (udword s = 0; s < dev->SpB; ++s) {
            uint8_t* at = image.data() + b * block_bytes + (size_t)s * 512;
            const ERR_CODE e = smlReadSector(0, b * dev->SpB + s, 0, at, 512);
            if (e == SM_OK || e == ERR_ECC_CORRECTABLE) continue;
            std::fill_n(at, 512, 0);
            unreadable_.push_back(b * dev->SpB + s);
        }
    }
    return SM_OK;
}

int CardVolume::volume_span(uint32_t& first, uint32_t& count) {
    if (int err = list_puts()) return err;
    ERR_CODE err = sm_PreFAT(0);
    if (err != SM_OK) return err;
    first = s_smInfo[0].mbr.partition_entry[0].start_lba_sector;
    count = s_smInfo[0].pbr.bpb.total_sectors;
    return SM_OK;
}

int CardVolume::span_and_sectors(uint32_t& first, uint32_t& count, std::vector<uint8_t>& whole) {
    int err = volume_span(first, count);
    return err != SM_OK ? err : export_sectors(whole);
}

namespace {

// Frees FAT entry `c` in every copy of the FAT within the sectors `whole`.
void free_fat_entry(std::vector<uint8_t>& whole, udword c) {
    const bool fat12 = s_smInfo[0].pbr.file_sys_type == FS_FAT12;
    for (udword k = 0; k < s_smInfo[0].pbr.bpb.fat_num; ++k) {
        const size_t base = (size_t)(s_fat1StartSector[0] + k * s_fat1Sectors[0]) * 512;
        if (!fat12) {
            whole[base + 2 * c] = whole[base + 2 * c + 1] = 0;
            continue;
        }
        const size_t at = base + c * 3 / 2;
        if (c & 1) {
            whole[at] &= 0x0F;
            whole[at + 1] = 0;
        } else {
            whole[at] = 0;
            whole[at + 1] &= 0xF0;
        }
    }
}

}  // namespace

// Every empty file keeps a cluster on the card (the console's file
// system gives each new file one); other FAT tools read that as damage.
// In the sectors given, each such entry names no cluster and its chain is
// free: the card itself is not changed.
int CardVolume::clear_empty_clusters(std::vector<uint8_t>& whole) {
    std::vector<std::string> dirs;
    if (int err = tree(dirs)) return err;
    const udword spc = s_smInfo[0].pbr.bpb.sectors_per_cluster;
    for (const std::string& d : dirs) {
        F_HANDLE h = 0;
        if (sm_CheckPath(0, d.c_str(), PATH_FULL, &h) != SM_OK) continue;
        ubyte e[32];
        udword cl = 0, off = 0;
        for (udword i = 0; sm_FindEntryInDirectory(0, FIND_FILE_INDEX, h, i, e, &cl, &off) == SM_OK; ++i) {
            const udword first = sm_EntryCluster(e);
            if (e[0] == '.' || (e[11] & (ATTRIB_DIR | 0x08)) || sm_EntrySize(e) != 0 || first == 0) continue;
            const udword sector = cl == 0 ? s_rootStartSector[0] : s_clusterStartSector[0] + (cl - 2) * spc;
            const size_t at = ((size_t)sector + off / 512) * 512 + off % 512;
            if (at + 32 > whole.size()) continue;
            whole[at + 26] = whole[at + 27] = 0;
            udword c = first;
            for (udword n = 0; sm_IsDataCluster(0, c) && n < s_fatTableIndexCount[0]; ++n) {
                const udword next = sm_GetFAT(0, c);
                free_fat_entry(whole, c);
                if (next == LAST_CLUSTER || next == UNUSED_CLUSTER) break;
                c = next;
            }
        }
    }
    return SM_OK;
}

int CardVolume::export_volume(std::vector<uint8_t>& volume, bool empty_files_without_cluster) {
    volume.clear();
    uint32_t first = 0, count = 0;
    std::vector<uint8_t> whole;
    if (int err = span_and_sectors(first, count, whole)) return err;
    if (empty_files_without_cluster)
        if (int err = clear_empty_clusters(whole)) return err;
    volume.assign(whole.begin() + (size_t)first * 512, whole.begin() + ((size_t)first + count) * 512);
    return SM_OK;
}

namespace {

uint32_t le(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// The fields of two boot sectors that fix where everything lies.
bool same_geometry(const uint8_t* a, const uint8_t* b) {
    static const struct {
        int at, n;
    } fields[] = {{0x0B, 2}, {0x0D, 1}, {0x0E, 2}, {0x10, 1}, {0x11, 2}, {0x13, 2}, {0x15, 1}, {0x16, 2}, {0x20, 4}};
    for (const auto& f : fields)
        if (le(a + f.at, f.n) != le(b + f.at, f.n)) return false;
    return true;
}

}  // namespace

int CardVolume::import_volume(const std::vector<uint8_t>& volume) {
    detail_.clear();
    uint32_t first = 0, count = 0;
    std::vector<uint8_t> whole;
    if (int err = span_and_sectors(first, count, whole)) return err;
    // A whole image (partition record included) or the volume alone; either
    // must have the card's geometry, or its clusters would land elsewhere.
    const size_t at = (size_t)first * 512;
    const bool is_whole = volume.size() == whole.size();
    const uint8_t* boot = is_whole ? volume.data() + at : volume.data();
    if ((!is_whole && volume.size() != (size_t)count * 512) || !same_geometry(boot, whole.data() + at) ||
        (is_whole && !std::equal(volume.begin() + 0x1BE, volume.begin() + 0x1CE, whole.begin() + 0x1BE))) {
        detail_ = "the volume (" + std::to_string(volume.size() / 512) + " sectors) has another geometry than the card's (" +
                  std::to_string(count) + " sectors from sector " + std::to_string(first) + ")";
        return ERR_INVALID_PARAM;
    }
    if (!is_whole) std::copy(volume.begin(), volume.end(), whole.begin() + at);
    return import_sectors(is_whole ? volume : whole);
}

int CardVolume::import_sectors(const std::vector<uint8_t>& image) {
    if (int err = list_puts()) return err;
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
