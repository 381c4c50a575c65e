// A file-system check of the FAT volume on a virtual card, and its repair.
// The check walks every directory from the root and follows every chain:
// what no entry reaches (lost clusters), chains longer or shorter than
// their entry's size, chains that loop or run into a free cluster, entries
// whose first cluster is free, clusters two chains share, and, below the
// file system, logical blocks that two physical blocks claim.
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
    std::vector<std::string> lines; // one per finding, card names as the card stores them
    bool clean() const {
        return lost_clusters + long_chains + short_chains + broken_chains + free_first + cross_links + dual_mappings == 0;
    }
};

// Checks the mounted volume without changing anything.
int check_volume(CardVolume& card, CheckReport& report);

// Repairs what the check finds: dual mappings resolved, chains cut to
// what their entries' sizes need (an entry's size cut to what a broken
// chain still holds), lost clusters freed, the FAT repair pass run (which
// erases the blocks of free clusters, so their space can be written
// again), the FAT written back to every copy. `done` gets one line per
// repair.
int repair_volume(CardVolume& card, CheckReport& found, std::vector<std::string>& done);

}  // namespace yx::card
