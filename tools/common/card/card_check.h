// A file-system check of the FAT volume on a virtual card, and its repair.
// The check walks every directory from the root and follows every chain:
// what no entry reaches (lost clusters), chains longer or shorter than
// their entry's size, chains that loop or run into a free cluster, entries
// whose first cluster is free, clusters two chains share, directory
// entries whose cluster holds no directory, sectors that cannot be read
// (in the FAT, a directory or a file, each named), and, below the file
// system, logical blocks that two physical blocks claim. An unreadable
// sector does not end the check: the rest of the card is checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "card/card_volume.h"

namespace yx::card {

struct CheckReport {
    unsigned lost_clusters = 0;     // in use, reached by no entry
    unsigned long_chains = 0;       // more clusters than the size needs
    unsigned short_chains = 0;      // fewer clusters than the size needs
    unsigned broken_chains = 0;     // a loop, a free or defective entry, out of range
    unsigned free_first = 0;        // entry names a free cluster
    unsigned cross_links = 0;       // a cluster on two chains
    unsigned dual_mappings = 0;     // logical blocks claimed twice
    unsigned not_directories = 0;   // a directory entry whose cluster holds no directory
    unsigned unreadable = 0;        // sectors that cannot be read
    std::vector<std::string> lines; // one per finding, card names as the card stores them
    bool clean() const {
        return lost_clusters + long_chains + short_chains + broken_chains + free_first + cross_links + dual_mappings +
                   not_directories + unreadable ==
               0;
    }
};

// Checks the mounted volume without changing anything.
int check_volume(CardVolume& card, CheckReport& report);

// Repairs what the check finds: dual mappings resolved; unreadable FAT
// sectors rewritten from the table in memory (every copy); unreadable
// directory sectors rewritten as deleted entries (what they held is gone);
// entries that name no directory removed; of two chains that share
// clusters, the later keeps its bytes in copies of the shared clusters
// (or, when the card has no room for them, is cut where the shared run
// starts); chains cut to what their entries' sizes need (an entry's size
// cut to what a broken chain still holds); lost clusters freed; the FAT
// repair pass run (which erases the blocks of free clusters, so their
// space can be written again); the FAT written back to every copy. `done`
// gets one line per repair. The card is checked again at the end: what is
// still found (an unreadable sector of a file cannot be mended) goes to
// `done` as "not mended: ..." and the result is ERR_INCORRECT_FAT; a write
// that fails on the way is returned as it is.
int repair_volume(CardVolume& card, CheckReport& found, std::vector<std::string>& done);

// Names what the logical sector `sector` belongs to ("yx:\GAME\A.BIN",
// "the directory yx:\GAME\", "FAT 1", "free space" ...), by the mounted
// volume's layout and chains.
std::string sector_owner(udword sector);

}  // namespace yx::card
