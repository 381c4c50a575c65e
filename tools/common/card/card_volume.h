// The FAT volume on a virtual card image, through the workbench build of
// the console storage stack: format, listing, directories, putting and
// getting files, volume information, and the card's logical sectors as a
// raw disk image. Every call returns a storage result code (ERR_CODE);
// console paths are "yx:\dir\name".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "yxstdio.h"

namespace yx::card {

// The image that the workbench stack works on; one at a time.
class CardVolume {
public:
    CardVolume();
    ~CardVolume();
    CardVolume(const CardVolume&) = delete;
    CardVolume& operator=(const CardVolume&) = delete;

    enum class Access { ReadWrite, ReadOnly };
    // Opens the image and runs YxFatInit; false with the reason in `error`
    // when it cannot be opened. The image is locked while open: exclusive
    // to read and write, shared to read only (every write then fails), so
    // a second writer is refused with a text naming the image and, where
    // the system tells, the program that holds it (in_use() is then true).
    bool open(const std::string& path, std::string& error, Access access = Access::ReadWrite);
    bool in_use() const { return in_use_; }
    // Closes the image; everything the stack allocated is released. The
    // result of listing the puts still pending (SM_OK when none were).
    int close();
    // What the mount at open() gave (SM_OK, ERR_NOT_FORMATTED ...).
    int mount_error() const { return mount_error_; }
    bool is_open() const { return open_; }

    int format(const std::string& label, bool rescue, unsigned& bad_blocks);

    struct Entry {
        std::string name;
        YXFILEATTR attr{};
    };
    // Entries of a directory, "." and ".." included, in card order.
    int list(const std::string& dir, std::vector<Entry>& entries);
    // Every directory below and including the root, parents first, each
    // path with a trailing backslash ("yx:\", "yx:\game\" ...).
    int tree(std::vector<std::string>& dirs);

    int make_dir(const std::string& path);
    // Removes a directory with all it holds.
    int remove_dir(const std::string& path);
    int remove_file(const std::string& path);

    // Creates DIR\NAME from `bytes`; refuses names that are not 8.3 and
    // existing targets, and removes a target that could not be written
    // whole. A ".mid" name is stored as ".sbg" with the "sbg " header.
    // `progress`, when given, gets the payload bytes written so far after
    // every 32 KiB write.
    int put(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes,
            std::string* stored_as = nullptr, const std::function<void(size_t written)>& progress = {});

    struct PutOptions {
        bool replace = false;            // an existing file is replaced
        std::string* stored_as = nullptr;
        std::function<void(size_t written)> progress;
    };
    // The same from a source of `size` bytes, read a piece at a time:
    // `source` fills up to n bytes and returns how many it gave.
    using Source = std::function<size_t(uint8_t* buf, size_t n)>;
    int put_from(const std::string& dir, const std::string& name, uint64_t size, const Source& source,
                 const PutOptions& options);
    // The same from `size` bytes in memory (a mapped PC file): they go to
    // the card from where they lie, without a copy.
    int put_bytes(const std::string& dir, const std::string& name, const uint8_t* bytes, uint64_t size,
                  const PutOptions& options);
    // Puts listed together. From now on put_from leaves each file unlisted
    // once its data are on the card and lists the pending ones together:
    // when `files` are pending, before a put into a name one of them
    // holds, and at list_puts(). `listed` gets the path and the PC size of
    // each file as it is listed. Every other call lists the pending ones
    // first (close() without a word on failure). A cut leaves each pending
    // file whole or absent, and a batch costs the FAT and directory
    // rewrites of one file. `files` of 0 or 1 lists each file at its close.
    using Listed = std::function<void(const std::string& path, uint64_t size)>;
    // The result of listing what was pending before.
    int batch_puts(size_t files, Listed listed);
    // Lists the pending puts; a failure gives the card path of the file it
    // stopped at in detail(), and no file of the batch from that one on
    // stays on the card.
    int list_puts();

    // Reads a file whole. Its size is checked against its cluster chain
    // first (ERR_INCORRECT_FAT, with detail(), when the chain cannot hold
    // it, loops, or is longer than the size needs), so a damaged entry
    // never makes it allocate more than the card holds.
    int get(const std::string& path, std::vector<uint8_t>& bytes);
    // The same, a piece at a time: `start` gets the checked size first,
    // `sink` every piece read (false stops the copy).
    using Sink = std::function<bool(const uint8_t* bytes, size_t n)>;
    int get_to(const std::string& path, const std::function<void(uint64_t size)>& start, const Sink& sink);
    // What went wrong in the last call that failed, beyond its result code
    // ("" when there is nothing to add).
    const std::string& detail() const { return detail_; }

    int volume_info(sVOL_INFO& info);

    // Logical sectors 0 .. allS-1; sectors of blocks that were never written
    // read as zeros. A sector that cannot be read is zeros as well, and is
    // listed in unreadable() (the export goes on with the rest).
    int export_sectors(std::vector<uint8_t>& image);
    // The logical sectors the last export could not read.
    const std::vector<uint32_t>& unreadable() const { return unreadable_; }
    // Writes a raw image of logical sectors back: every logical block whose
    // bytes differ from the card's is rewritten through the block layer.
    int import_sectors(const std::vector<uint8_t>& image);
    // The FAT volume alone: the partition's sectors, from its boot sector
    // on, as other FAT tools (fsck.fat, mtools) open a disk image. With
    // `empty_files_without_cluster` an empty file names no cluster there
    // (as FAT tools expect) and the cluster it keeps on the card is free;
    // the card itself is not changed.
    int export_volume(std::vector<uint8_t>& volume, bool empty_files_without_cluster = false);
    // Brings back a volume that another tool changed: the volume alone or a
    // whole image of logical sectors. A volume whose boot sector gives
    // another geometry than the card's is refused (ERR_INVALID_PARAM, with
    // detail()).
    int import_volume(const std::vector<uint8_t>& volume);
    // First sector and sector count of the mounted FAT volume.
    int volume_span(uint32_t& first, uint32_t& count);

private:
    struct Pending;  // a put listed with the next batch
    // put_from and put_bytes: the bytes come from `source`, or else lie at `bytes`.
    int put_stream(const std::string& dir, const std::string& name, uint64_t size, const Source* source,
                   const uint8_t* bytes, const PutOptions& options);
    // TRUE when a pending put holds the name that `path` gives.
    bool pending_holds(const std::string& path);
    int check_chain(const std::string& path, const YXFILEATTR& attr);
    int clear_empty_clusters(std::vector<uint8_t>& whole);
    // The volume's span and every logical sector of the card.
    int span_and_sectors(uint32_t& first, uint32_t& count, std::vector<uint8_t>& whole);

    bool open_ = false;
    bool in_use_ = false;
    int mount_error_ = SM_OK;
    std::string detail_;
    size_t batch_ = 0;
    Listed listed_;
    std::vector<Pending> pending_;
    std::vector<uint32_t> unreadable_;
};

// TRUE when `name` (KS C 5601) is a legal card name, stored on the card
// exactly as given (the storage stack's card name rule).
bool is_short_name(const std::string& name);

}  // namespace yx::card
