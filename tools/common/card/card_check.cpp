#include "card/card_check.h"

#include <algorithm>

#include "yxstdio/mediafat/mediafat_internal.h"

namespace yx::card {

namespace {

constexpr udword kDrive = 0;
constexpr int kEntry = 32;
constexpr udword kSector = 512;

// Where a directory entry lies: the directory's cluster holding it (0 for
// the root) and the offset in that cluster.
struct Place {
    udword cluster;
    udword offset;
};

struct Entry {
    std::string path;
    ubyte raw[kEntry];
    Place at;
};

// What a chain walk found.
struct Walk {
    std::vector<udword> clusters;  // in chain order, up to the first fault
    bool broken = false;           // loop, free or defective entry, out of range
    udword shared = 0;             // first cluster another chain owns already
};

// A sector of a directory that cannot be read: the directory's cluster (0
// for the root), the sector's index in it, and its logical sector.
struct BadDirSector {
    udword cluster;
    udword index;
    udword sector;
};

udword cluster_sector(udword cluster) {
    return cluster == 0 ? s_rootStartSector[kDrive]
                        : s_clusterStartSector[kDrive] + (cluster - 2) * s_smInfo[kDrive].pbr.bpb.sectors_per_cluster;
}

bool readable(ERR_CODE err) {
    return err == SM_OK || err == ERR_ECC_CORRECTABLE || err == ERR_INVALID_BLOCK;
}

// Sector `index` of a cluster (0: the root directory).
bool read_sector(udword cluster, udword index, ubyte* buf) {
    return readable(smcReadCluster(kDrive, cluster, index * kSector, buf, kSector));
}

std::string sector_text(udword sector) {
    return "sector " + std::to_string(sector);
}

class Checker {
public:
    Checker(CheckReport& r, bool read_data)
        : r_(r), read_data_(read_data), owner_(s_fatTableIndexCount[kDrive], 0), names_(1, "") {}

    int run() {
        check_fat_sectors();
        int err = scan_dir(0, "yx:\\", 0);
        if (err != SM_OK) return err;
        count_lost();
        count_dual_mappings();
        return SM_OK;
    }

    // Entries whose chain needs cutting, with the size their chain holds.
    // A chain that ran into another's clusters (shared) keeps its bytes in
    // copies of them where the card has room.
    struct Cut {
        Entry entry;
        std::vector<udword> keep;  // clusters the entry keeps
        udword size;               // size the entry keeps
        udword shared = 0;         // where the shared run starts
        udword wanted = 0;         // clusters the entry needs from there on
        std::string other;         // the chain that owns the shared run
    };
    std::vector<Cut> cuts;
    std::vector<udword> lost;
    std::vector<BadDirSector> bad_dir_sectors;
    std::vector<Entry> not_dirs;  // directory entries whose cluster holds no directory
    bool fat_unreadable = false;

    // What owns a data cluster ("" when nothing does).
    std::string owner_name(udword cluster) const {
        if (cluster >= owner_.size() || owner_[cluster] <= 0) return "";
        return names_[static_cast<std::size_t>(owner_[cluster])];
    }

private:
    void note(const std::string& line) { r_.lines.push_back(line); }

    int new_id(const std::string& name) {
        names_.push_back(name);
        return static_cast<int>(names_.size() - 1);
    }

    Walk walk(udword first, int owner_id) {
        Walk w;
        udword c = first;
        const udword count = s_fatTableIndexCount[kDrive];
        while (true) {
            if (!sm_IsDataCluster(kDrive, c)) {
                w.broken = true;
                break;
            }
            if (owner_[c] == owner_id) {  // back on its own path
                w.broken = true;
                break;
            }
            if (owner_[c] != 0) {
                w.shared = c;
                break;
            }
            const udword next = sm_GetFAT(kDrive, c);
            if (next == UNUSED_CLUSTER || next == DEFECTIVE_CLUSTER) {
                w.broken = true;
                break;
            }
            owner_[c] = owner_id;
            w.clusters.push_back(c);
            if (next == LAST_CLUSTER || w.clusters.size() >= count) break;
            c = next;
        }
        return w;
    }

    // Every copy of the table, sector by sector; the mount reads an
    // unreadable sector from the other copy, the repair writes it again.
    void check_fat_sectors() {
        const udword copies = s_smInfo[kDrive].pbr.bpb.fat_num;
        ubyte buf[kSector];
        for (udword k = 0; k < copies; ++k)
            for (udword s = 0; s < s_fat1Sectors[kDrive]; ++s) {
                const udword sector = s_fat1StartSector[kDrive] + k * s_fat1Sectors[kDrive] + s;
                if (readable(smlReadSector(kDrive, sector, 0, buf, kSector))) continue;
                r_.unreadable++;
                fat_unreadable = true;
                note(sector_text(sector) + " (FAT " + std::to_string(k + 1) + ") cannot be read");
            }
    }

    // Reads the file's data: a sector that cannot be read is named.
    void check_data(const std::string& path, const std::vector<udword>& clusters, udword need) {
        if (!read_data_) return;
        const udword cs = sm_ClusterBytes(kDrive), spc = cs / kSector;
        std::vector<ubyte> buf(cs);
        for (udword i = 0; i < clusters.size() && i < need; ++i) {
            if (readable(smcReadCluster(kDrive, clusters[i], 0, buf.data(), cs))) continue;
            for (udword s = 0; s < spc; ++s) {
                if (read_sector(clusters[i], s, buf.data())) continue;
                r_.unreadable++;
                note(sector_text(cluster_sector(clusters[i]) + s) + " of " + path + " cannot be read");
            }
        }
    }

    void check_file(const Entry& e, int id) {
        const udword first = sm_EntryCluster(e.raw), size = sm_EntrySize(e.raw);
        const udword cs = sm_ClusterBytes(kDrive);
        if (first == 0) {
            if (size != 0) {
                r_.short_chains++;
                note(e.path + ": " + std::to_string(size) + " bytes without a cluster");
                cuts.push_back({e, {}, 0, 0, 0, ""});
            }
            return;
        }
        if (sm_IsDataCluster(kDrive, first) && sm_GetFAT(kDrive, first) == UNUSED_CLUSTER) {
            r_.free_first++;
            note(e.path + ": its first cluster " + std::to_string(first) + " is free");
            cuts.push_back({e, {}, 0, 0, 0, ""});
            return;
        }
        Walk w = walk(first, id);
        const udword need = size == 0 ? 1 : (udword)(((uint64_t)size + cs - 1) / cs);
        const udword have = (udword)w.clusters.size();
        check_data(e.path, w.clusters, need);
        if (w.shared) {
            r_.cross_links++;
            note(e.path + ": cluster " + std::to_string(w.shared) + " belongs to " + owner_name(w.shared) +
                 " as well");
        } else if (w.broken) {
            r_.broken_chains++;
            note(e.path + ": its chain breaks (a loop or a free cluster) after " + std::to_string(have) + " clusters");
        } else if (have > need) {
            r_.long_chains++;
            note(e.path + ": its chain of " + std::to_string(have) + " clusters is longer than its " +
                 std::to_string(size) + " bytes need (" + std::to_string(need) + ")");
        } else if (have < need) {
            r_.short_chains++;
            note(e.path + ": " + std::to_string(size) + " bytes but its chain holds " + std::to_string(have) + " clusters");
        }
        if (!w.shared && !w.broken && have == need) return;
        std::vector<udword> keep(w.clusters.begin(), w.clusters.begin() + std::min(have, need));
        const udword kept = (udword)std::min<uint64_t>(size, (uint64_t)keep.size() * cs);
        Cut cut{e, keep, keep.empty() ? 0 : kept, 0, 0, ""};
        if (w.shared && have < need) {
            cut.shared = w.shared;
            cut.wanted = need - have;
            cut.other = owner_name(w.shared);
        }
        cuts.push_back(cut);
    }

    // Reads every 32-byte entry of a directory (the root when first is 0),
    // a sector at a time: one that cannot be read is named and skipped.
    int entries(udword first, const std::string& path, std::vector<Entry>& out, int id) {
        std::vector<udword> chain;
        if (first == 0) {
            chain.push_back(0);
        } else {
            Walk w = walk(first, id);
            if (w.broken || w.shared) {
                r_.broken_chains++;
                note(path + ": the directory's chain breaks after " + std::to_string(w.clusters.size()) + " clusters");
            }
            chain = w.clusters;
        }
        ubyte buf[kSector];
        for (udword c : chain) {
            const udword sectors = c == 0 ? s_rootSectors[kDrive] : s_smInfo[kDrive].pbr.bpb.sectors_per_cluster;
            for (udword s = 0; s < sectors; ++s) {
                if (!read_sector(c, s, buf)) {
                    r_.unreadable++;
                    bad_dir_sectors.push_back({c, s, cluster_sector(c) + s});
                    note(sector_text(cluster_sector(c) + s) + " of the directory " + path + " cannot be read");
                    continue;
                }
                for (udword off = 0; off + kEntry <= kSector; off += kEntry) {
                    const ubyte* raw = buf + off;
                    if (raw[0] == 0) return SM_OK;
                    if (raw[0] == ENTRY_DELETED || (raw[11] & 0x0F) == ATTRIB_LONG_NAME || (raw[11] & 0x08)) continue;
                    if (raw[0] == '.') continue;
                    Entry e;
                    std::copy(raw, raw + kEntry, e.raw);
                    e.at = {c, s * kSector + off};
                    ubyte name11[11];
                    sm_EntryName(raw, name11);
                    char shown[13];
                    sm_FATNameToString(name11, shown);
                    e.path = path + shown;
                    out.push_back(e);
                }
            }
        }
        return SM_OK;
    }

    // A directory's first cluster begins with its "." entry; a cluster that
    // does not (file data, garbage) is no directory and is never read as one.
    bool holds_directory(udword c) {
        ubyte buf[kSector];
        if (!read_sector(c, 0, buf)) return true;  // named when its entries are read
        return buf[0] == '.' && buf[1] == ' ' && (buf[11] & ATTRIB_DIR);
    }

    int scan_dir(udword first, const std::string& path, int depth) {
        std::vector<Entry> list;
        int err = entries(first, path, list, new_id(first == 0 ? "the root directory" : "the directory " + path));
        if (err != SM_OK || depth > 64) return err;
        for (const Entry& e : list) {
            if (e.raw[11] & ATTRIB_DIR) {
                const udword c = sm_EntryCluster(e.raw);
                if (sm_IsDataCluster(kDrive, c) && owner_[c] != 0) {
                    r_.cross_links++;
                    note(e.path + "\\: cluster " + std::to_string(c) + " belongs to " + owner_name(c) + " as well");
                    continue;
                }
                if (!sm_IsDataCluster(kDrive, c) || !holds_directory(c)) {
                    r_.not_directories++;
                    not_dirs.push_back(e);
                    note(e.path + "\\: names cluster " + std::to_string(c) + ", which holds no directory");
                    continue;
                }
                err = scan_dir(c, e.path + "\\", depth + 1);
                if (err != SM_OK) return err;
            } else {
                check_file(e, new_id(e.path));
            }
        }
        return SM_OK;
    }

    void count_lost() {
        for (udword c = 2; c < s_fatTableIndexCount[kDrive]; ++c) {
            const udword v = sm_GetFAT(kDrive, c);
            if (v == UNUSED_CLUSTER || v == DEFECTIVE_CLUSTER || owner_[c] != 0) continue;
            lost.push_back(c);
        }
        // Clusters a cut drops become lost as well once it is made.
        r_.lost_clusters = (unsigned)lost.size();
        if (!lost.empty()) note(std::to_string(lost.size()) + " lost clusters (in use, reached by no entry)");
    }

    void count_dual_mappings() {
        if (sm_PreLPT(kDrive) != SM_OK) return;
        const sDEV_INFO* info = sm_DevInfo(kDrive);
        std::vector<uint8_t> seen(info->PBpV, 0);
        for (udword p = 1; p < info->PBpV; ++p) {
            const int in_zone = sm_AddressBlockInZone(sm_PBlockEntry(kDrive, p));
            if (in_zone < 0) continue;
            const udword lb = (p / P_ZONE_MAX) * L_ZONE_MAX + (udword)in_zone;
            if (lb >= info->PBpV) continue;
            if (seen[lb]++ == 1) r_.dual_mappings++;
        }
        if (r_.dual_mappings)
            note(std::to_string(r_.dual_mappings) + " logical blocks claimed by two physical blocks");
    }

    CheckReport& r_;
    bool read_data_;
    std::vector<int> owner_;
    std::vector<std::string> names_;  // by owner id
};

void put_size(ubyte* e, udword size) {
    for (int i = 0; i < 4; ++i) e[28 + i] = (ubyte)(size >> (8 * i));
}

void put_cluster(ubyte* e, udword c) {
    e[26] = (ubyte)c;
    e[27] = (ubyte)(c >> 8);
}

// Writes one whole logical sector through the block layer (the rest of its
// block is kept).
ERR_CODE write_sector(udword sector, const ubyte* bytes) {
    const udword spb = sm_BlockSectors(kDrive);
    return smcUpdateBlock(kDrive, sector / spb, (sector % spb) * kSector, bytes, kSector);
}

// Copies of the clusters a chain shares with another, from `cut.shared`
// on as the FAT links them, for at most `cut.wanted` clusters; linked
// behind the clusters the entry keeps. False, with nothing taken, when the
// card has no room for them or a copy cannot be written.
bool copy_shared(const Checker::Cut& cut, std::vector<udword>& copies) {
    std::vector<udword> from;
    for (udword c = cut.shared; from.size() < cut.wanted && sm_IsDataCluster(kDrive, c);) {
        from.push_back(c);
        const udword next = sm_GetFAT(kDrive, c);
        if (next == LAST_CLUSTER || next == UNUSED_CLUSTER || next == DEFECTIVE_CLUSTER) break;
        c = next;
    }
    const udword cs = sm_ClusterBytes(kDrive);
    std::vector<ubyte> buf(cs);
    auto undo = [&] {
        for (udword c : copies) sm_SetFAT(kDrive, c, UNUSED_CLUSTER);
        copies.clear();
        return false;
    };
    for (udword src : from) {
        udword c = 0;
        if (smcAllocCluster(kDrive, &c) != SM_OK) return undo();
        sm_SetFAT(kDrive, c, LAST_CLUSTER);  // taken, so the next search passes it
        copies.push_back(c);
        if (!readable(smcReadCluster(kDrive, src, 0, buf.data(), cs))) std::fill(buf.begin(), buf.end(), 0);
        if (smcWriteCluster(kDrive, c, 0, buf.data(), cs) != SM_OK) return undo();
    }
    for (std::size_t i = 1; i < copies.size(); ++i) sm_SetFAT(kDrive, copies[i - 1], copies[i]);
    return !copies.empty();
}

// Mends a chain: copies of what it shares, or a cut.
ERR_CODE mend_chain(const Checker::Cut& cut, std::vector<std::string>& done) {
    Entry e = cut.entry;
    const udword cs = sm_ClusterBytes(kDrive);
    std::vector<udword> copies;
    if (cut.shared && copy_shared(cut, copies)) {
        if (cut.keep.empty()) put_cluster(e.raw, copies.front());
        else sm_SetFAT(kDrive, cut.keep.back(), copies.front());
        const udword size = (udword)std::min<uint64_t>(sm_EntrySize(e.raw), (uint64_t)(cut.keep.size() + copies.size()) * cs);
        put_size(e.raw, size);
        ERR_CODE err = sm_WriteEntry(kDrive, e.at.cluster, e.at.offset, e.raw);
        if (err != SM_OK) return err;
        done.push_back(e.path + ": shared " + std::to_string(copies.size()) + " clusters with " + cut.other +
                       "; copied, both keep their bytes (" + std::to_string(size) + " bytes)");
        return SM_OK;
    }
    if (cut.keep.empty()) put_cluster(e.raw, 0);
    else sm_SetFAT(kDrive, cut.keep.back(), LAST_CLUSTER);
    put_size(e.raw, cut.size);
    ERR_CODE err = sm_WriteEntry(kDrive, e.at.cluster, e.at.offset, e.raw);
    if (err != SM_OK) return err;
    if (cut.shared)
        done.push_back(e.path + ": shared clusters with " + cut.other + " and the card has no room to copy them; cut to " +
                       std::to_string(cut.size) + " bytes where the shared run starts");
    else
        done.push_back(e.path + ": cut to " + std::to_string(cut.size) + " bytes");
    return SM_OK;
}

// What no chain can mend: unreadable directory sectors become deleted
// entries, entries that name no directory go.
ERR_CODE mend_structure(const Checker& checker, std::vector<std::string>& done) {
    ubyte deleted[kSector] = {};
    for (udword off = 0; off < kSector; off += kEntry) deleted[off] = ENTRY_DELETED;
    for (const BadDirSector& b : checker.bad_dir_sectors) {
        ERR_CODE err = write_sector(b.sector, deleted);
        if (err != SM_OK) return err;
        done.push_back(sector_text(b.sector) + " could not be read: rewritten without the entries it held");
    }
    for (Entry e : checker.not_dirs) {
        e.raw[0] = ENTRY_DELETED;
        ERR_CODE err = sm_WriteEntry(kDrive, e.at.cluster, e.at.offset, e.raw);
        if (err != SM_OK) return err;
        done.push_back(e.path + ": removed (it named no directory)");
    }
    return SM_OK;
}

}  // namespace

int check_volume(CardVolume& card, CheckReport& report) {
    (void)card;
    report = CheckReport{};
    ERR_CODE err = sm_PreFAT(kDrive);
    if (err != SM_OK) return err;
    Checker checker(report, true);
    return checker.run();
}

std::string sector_owner(udword sector) {
    if (sm_PreFAT(kDrive) != SM_OK) return "a card that is not formatted";
    const udword fat_end = s_fat1StartSector[kDrive] + s_smInfo[kDrive].pbr.bpb.fat_num * s_fat1Sectors[kDrive];
    if (sector < s_fat1StartSector[kDrive]) return "the partition and boot records";
    if (sector < fat_end) return "FAT " + std::to_string((sector - s_fat1StartSector[kDrive]) / s_fat1Sectors[kDrive] + 1);
    if (sector < s_clusterStartSector[kDrive]) return "the root directory";
    CheckReport r;
    Checker checker(r, false);
    if (checker.run() != SM_OK) return "an unreadable part of the card";
    const udword c = (sector - s_clusterStartSector[kDrive]) / s_smInfo[kDrive].pbr.bpb.sectors_per_cluster + 2;
    const std::string owner = checker.owner_name(c);
    return owner.empty() ? "free space" : owner;
}

int repair_volume(CardVolume& card, CheckReport& found, std::vector<std::string>& done) {
    done.clear();
    // Below the file system first: a logical block with two physical
    // blocks reads as either.
    const int dual = YxDualMappingChk(kDrive);
    if (dual > 0) done.push_back(std::to_string(dual) + " dual mappings resolved");
    ERR_CODE err = sm_FATInit(kDrive);
    if (err != SM_OK) return err;

    found = CheckReport{};
    {
        Checker checker(found, true);
        if (int e = checker.run()) return e;
        found.dual_mappings = (unsigned)std::max(dual, 0) + found.dual_mappings;
        if ((err = mend_structure(checker, done)) != SM_OK) return err;
        if (checker.fat_unreadable) done.push_back("unreadable FAT sectors rewritten from the other copy");
    }
    // Entries mended against their chains (on the structure as it is now),
    // then the clusters they let go of and the lost ones freed: the FAT
    // repair pass below then finds no broken chain that an entry still
    // names.
    {
        CheckReport now;
        Checker checker(now, false);
        if (int e = checker.run()) return e;
        // Shared runs are copied first, while the FAT still links them as
        // the later chain runs through them; the cuts come after.
        for (const bool shared : {true, false})
            for (const Checker::Cut& cut : checker.cuts)
                if ((cut.shared != 0) == shared && (err = mend_chain(cut, done)) != SM_OK) return err;
    }
    CheckReport after;
    Checker again(after, false);
    if (int e = again.run()) return e;
    for (udword c : again.lost) sm_SetFAT(kDrive, c, UNUSED_CLUSTER);
    if (!again.lost.empty()) done.push_back(std::to_string(again.lost.size()) + " lost clusters freed");
    // Every sector of every copy: unreadable ones are written again.
    if ((err = sm_FATWriteAll(kDrive)) != SM_OK) return err;

    // The repair pass erases the blocks of free clusters (space that power
    // cuts left programmed becomes writable in place again) and frees any
    // chain still broken.
    if ((err = YxRcoverFAT()) != SM_OK) return err;
    if ((err = sm_FATWriteAll(kDrive)) != SM_OK) return err;
    // Its erases went straight to the chip: the translation is rebuilt.
    if ((err = YxFatInit()) != SM_OK) return err;

    // What is still found could not be mended.
    CheckReport left;
    if (int e = check_volume(card, left)) return e;
    if (left.clean()) return SM_OK;
    for (const std::string& line : left.lines) done.push_back("not mended: " + line);
    return ERR_INCORRECT_FAT;
}

}  // namespace yx::card
