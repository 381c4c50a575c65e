#include "card/card_check.h"

#include <algorithm>

#include "yxstdio/mediafat/mediafat_internal.h"

namespace yx::card {

namespace {

constexpr udword kDrive = 0;
constexpr int kEntry = 32;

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

class Checker {
public:
    explicit Checker(CheckReport& r) : r_(r), owner_(s_fatTableIndexCount[kDrive], 0) {}

    int run() {
        int err = scan_dir(0, "yx:\\", 0);
        if (err != SM_OK) return err;
        count_lost();
        count_dual_mappings();
        return SM_OK;
    }

    // Entries whose chain needs cutting, with the size their chain holds.
    struct Cut {
        Entry entry;
        std::vector<udword> keep;  // clusters the entry keeps
        udword size;               // size the entry keeps
    };
    std::vector<Cut> cuts;
    std::vector<udword> lost;

private:
    void note(const std::string& line) { r_.lines.push_back(line); }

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

    void check_file(const Entry& e, int id) {
        const udword first = sm_EntryCluster(e.raw), size = sm_EntrySize(e.raw);
        const udword cs = sm_ClusterBytes(kDrive);
        if (first == 0) {
            if (size != 0) {
                r_.short_chains++;
                note(e.path + ": " + std::to_string(size) + " bytes without a cluster");
                cuts.push_back({e, {}, 0});
            }
            return;
        }
        if (sm_IsDataCluster(kDrive, first) && sm_GetFAT(kDrive, first) == UNUSED_CLUSTER) {
            r_.free_first++;
            note(e.path + ": its first cluster " + std::to_string(first) + " is free");
            cuts.push_back({e, {}, 0});
            return;
        }
        Walk w = walk(first, id);
        const udword need = size == 0 ? 1 : (udword)(((uint64_t)size + cs - 1) / cs);
        const udword have = (udword)w.clusters.size();
        if (w.shared) {
            r_.cross_links++;
            note(e.path + ": cluster " + std::to_string(w.shared) + " belongs to another chain as well");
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
        cuts.push_back({e, keep, keep.empty() ? 0 : kept});
    }

    // Reads every 32-byte entry of a directory (the root when first is 0).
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
        for (udword c : chain) {
            const udword bytes = c == 0 ? sm_RootBytes(kDrive) : sm_ClusterBytes(kDrive);
            std::vector<ubyte> buf(bytes);
            ERR_CODE err = smcReadCluster(kDrive, c, 0, buf.data(), bytes);
            if (err != SM_OK) return err;
            for (udword off = 0; off + kEntry <= bytes; off += kEntry) {
                const ubyte* raw = buf.data() + off;
                if (raw[0] == 0) return SM_OK;
                if (raw[0] == ENTRY_DELETED || (raw[11] & 0x0F) == ATTRIB_LONG_NAME || (raw[11] & 0x08)) continue;
                if (raw[0] == '.') continue;
                Entry e;
                std::copy(raw, raw + kEntry, e.raw);
                e.at = {c, off};
                ubyte name11[11];
                sm_EntryName(raw, name11);
                char shown[13];
                sm_FATNameToString(name11, shown);
                e.path = path + shown;
                out.push_back(e);
            }
        }
        return SM_OK;
    }

    int scan_dir(udword first, const std::string& path, int depth) {
        std::vector<Entry> list;
        int err = entries(first, path, list, ++next_id_);
        if (err != SM_OK || depth > 64) return err;
        for (const Entry& e : list) {
            const int id = ++next_id_;
            if (e.raw[11] & ATTRIB_DIR) {
                const udword c = sm_EntryCluster(e.raw);
                if (!sm_IsDataCluster(kDrive, c) || owner_[c] != 0) continue;  // reported by its walk or a loop
                err = scan_dir(c, e.path + "\\", depth + 1);
                if (err != SM_OK) return err;
            } else {
                check_file(e, id);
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
    std::vector<int> owner_;
    int next_id_ = 0;
};

void put_size(ubyte* e, udword size) {
    for (int i = 0; i < 4; ++i) e[28 + i] = (ubyte)(size >> (8 * i));
}

}  // namespace

int check_volume(CardVolume& card, CheckReport& report) {
    (void)card;
    report = CheckReport{};
    ERR_CODE err = sm_PreFAT(kDrive);
    if (err != SM_OK) return err;
    Checker checker(report);
    return checker.run();
}

int repair_volume(CardVolume& card, CheckReport& found, std::vector<std::string>& done) {
    (void)card;
    done.clear();
    // Below the file system first: a logical block with two physical
    // blocks reads as either.
    const int dual = YxDualMappingChk(kDrive);
    if (dual > 0) done.push_back(std::to_string(dual) + " dual mappings resolved");
    ERR_CODE err = sm_FATInit(kDrive);
    if (err != SM_OK) return err;

    found = CheckReport{};
    Checker checker(found);
    if (int e = checker.run()) return e;
    found.dual_mappings = (unsigned)std::max(dual, 0) + found.dual_mappings;

    // Entries cut to their chains, then the clusters they let go of and the
    // lost ones freed: the FAT repair pass below then finds no broken chain
    // that an entry still names.
    for (const Checker::Cut& cut : checker.cuts) {
        Entry e = cut.entry;
        if (cut.keep.empty()) {
            e.raw[26] = e.raw[27] = 0;
        } else {
            sm_SetFAT(kDrive, cut.keep.back(), LAST_CLUSTER);
        }
        put_size(e.raw, cut.size);
        err = sm_WriteEntry(kDrive, e.at.cluster, e.at.offset, e.raw);
        if (err != SM_OK) return err;
        done.push_back(e.path + ": cut to " + std::to_string(cut.size) + " bytes");
    }
    // What no entry reaches now: the lost clusters and the tails cut off.
    CheckReport after;
    Checker again(after);
    if (int e = again.run()) return e;
    for (udword c : again.lost) sm_SetFAT(kDrive, c, UNUSED_CLUSTER);
    if (!again.lost.empty()) done.push_back(std::to_string(again.lost.size()) + " lost clusters freed");
    err = sm_FATUpdate(kDrive);
    if (err != SM_OK) return err;

    // The repair pass erases the blocks of free clusters (space that power
    // cuts left programmed becomes writable in place again) and frees any
    // chain still broken.
    err = YxRcoverFAT();
    if (err != SM_OK) return err;
    err = smFATUpdate("yx:");
    if (err != SM_OK) return err;
    // Its erases went straight to the chip: the translation is rebuilt.
    return YxFatInit();
}

}  // namespace yx::card
