/* Flash emulation of a SmartMedia chip over a virtual card image (.smc).
 *
 * Image file: byte 0 maker code, byte 1 device code, zeros up to 1024, then
 * the chip's pages in order, page p at 1024 + p * T with T = 264 on chips of
 * 256-byte pages and 528 otherwise; each page holds its data bytes and then
 * its redundant bytes. Erased bytes are 0xFF.
 *
 * The emulation takes the chip's command, address and data cycles one byte
 * at a time. The open image is memory-mapped shared: a program lands in the
 * file when its confirm command (0x10) arrives and an erase when its confirm
 * (0xD0) arrives, both before the status can be read, so a process killed at
 * any moment leaves the image as a card after a power cut at that moment.
 *
 * Reads beyond the end of a short image return 0x00, so a missing block
 * reads with a bad status byte and is never used; programs and erases that
 * reach beyond the end are dropped and report failure.
 *
 * One chip, one open image at a time. Not thread-safe.
 */
#ifndef YXSMC_H
#define YXSMC_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define YXSMC_HEADER_SIZE 1024

/* Opens an image for reading and writing (closing any open one) and locks
   it against every other open of the image. 0 on success, -1 when the file
   cannot be opened or mapped (errno set), or with errno EBUSY when another
   program has it open (yxsmc_refusal names it). */
int yxsmc_open(const char* path);
/* Opens an image for reading only, beside other readers but refused while
   a writer has it: every program and erase reports failure and the file is
   never changed. */
int yxsmc_open_readonly(const char* path);
/* Why the last open was refused because the image is in use ("PATH is in
   use by PROGRAM (pid N)"); empty when it was not. */
const char* yxsmc_refusal(void);
/* Uses `size` bytes at `map` as the image (a machine without files keeps
   its card in memory); a read-only image refuses every program and erase.
   `release`, when given, is called with the same arguments at close.
   Closes any open image first; returns 0. */
int yxsmc_attach(unsigned char* map, size_t size, int writable,
                 void (*release)(unsigned char* map, size_t size, int writable));
/* Gives the open image a reader of its file: reads of `n` bytes at file
   offset `offset` into `dst`, returning the bytes read. Small reads of
   parts of the image the map has not touched use it (the file and the
   map show the same bytes); NULL turns it off. Closing drops it. */
typedef size_t (*yxsmc_reader_fn)(unsigned char* dst, size_t n, size_t offset);
void yxsmc_set_reader(yxsmc_reader_fn reader);
/* Gives the open image a writer of its file: after every program or erase
   the bytes it changed, [offset, offset + n) of the map, are handed to it,
   so an image kept in memory lands in its file at once. NULL turns it
   off; closing drops it. */
typedef void (*yxsmc_writer_fn)(const unsigned char* src, size_t n, size_t offset);
void yxsmc_set_writer(yxsmc_writer_fn writer);
/* Closes the image: the address count returns to zero, every block of the
   tracking allocator is released and the file is closed. */
void yxsmc_close(void);
int yxsmc_is_open(void);
/* Bytes in the open image file (0 when none). */
size_t yxsmc_image_size(void);
/* 1 when addr lies in the memory of the open image (a fault there is the
   image file failing under the map, e.g. a full disk), else 0. */
int yxsmc_holds(const void* addr);

/* Returns the address count to zero (no address in progress). */
void yxsmc_reset(void);
/* Maker and device code from the image header (0xFF, 0xFF when the image
   is shorter than 2 bytes or none is open). */
void yxsmc_header_id(unsigned char* p_id);
/* Chip geometry, set when the chip has been identified: data bytes per page
   (256 or 512), pages per block, and whether addresses take a fourth cycle. */
void yxsmc_set_geometry(unsigned page_size, unsigned pages_per_block, int four_cycles);
/* Bytes per page in the file (data plus redundant bytes) for a page size. */
unsigned yxsmc_page_stride(unsigned page_size);
/* File offset of page p under the current geometry. */
size_t yxsmc_page_offset(unsigned long page);

/* The chip-byte interface. */
void yxsmc_command(unsigned char cmd);
void yxsmc_address(unsigned char addr);
void yxsmc_write(unsigned char data);
unsigned char yxsmc_read(void);
/* n data cycles at once: the same as n calls of yxsmc_read / yxsmc_write. */
void yxsmc_read_run(unsigned char* dst, size_t n);
void yxsmc_write_run(const unsigned char* src, size_t n);
/* Windows onto the next data cycles, for a slot whose bus moves one byte a
   call: where in the image the next data reads come from, or where in the
   page buffer the next data writes go, with the number of bytes the window
   holds in `*n` (NULL and 0 when there is none: the single cycles apply).
   The caller moves up to that many bytes through the pointer, one way, and
   reports how many with yxsmc_read_done / yxsmc_write_done before any other
   cycle reaches the chip: the same as that many yxsmc_read / yxsmc_write.
   A read window stops short of a flipped bit and of the image's end, a
   write window at the end of the page's bytes. */
const unsigned char* yxsmc_read_window(size_t* n);
void yxsmc_read_done(size_t n);
unsigned char* yxsmc_write_window(size_t* n);
void yxsmc_write_done(size_t n);

/* Whole operations, for a chip driver that reaches the emulation directly
   (the workbench build of the storage stack): each call is the same as the
   cycles it names, one by one, with one call instead of one per cycle. A
   build for a card slot alone, which moves cycles (the console's), leaves
   them out with YXSMC_CYCLES_ONLY, so its cycle code stays as it is. */

/* Command `cmd`, `n` address cycles, then `count` data reads into dst. */
void yxsmc_read_op(unsigned char cmd, const unsigned char* addr, int n, unsigned char* dst, size_t count);
/* Pointer reset (0x00), data input (0x80) with `n` address cycles, the data
   cycles of `data` and then of `more`, the confirm (0x10) and a status
   read (0x70): returns the status byte. */
unsigned char yxsmc_program_op(const unsigned char* addr, int n, const unsigned char* data, size_t n_data,
                               const unsigned char* more, size_t n_more);
/* Erase (0x60) with `n` address cycles, its confirm (0xD0) and a status
   read: returns the status byte. */
unsigned char yxsmc_erase_op(const unsigned char* addr, int n);

/* ---- Fault model (tests only; everything off after open or reset) ------- */

/* Turns every fault off and restarts the operation count. */
void yxsmc_fault_reset(void);
/* The n-th program or erase from now (1 = the next) reports failure (status
   bit 0) and leaves the flash unchanged. 0 turns it off. */
void yxsmc_fault_fail_op(unsigned long n);
/* Every program and erase inside physical block b reports failure and
   leaves the flash unchanged (a worn-out block); up to 16 blocks. */
void yxsmc_fault_fail_block(unsigned long block);
/* Every read of the byte at file offset `offset` returns it with bit `bit`
   inverted; the file is not changed. bit < 0 turns it off. */
void yxsmc_fault_flip_bit(size_t offset, int bit);
/* Power is cut after the n-th program or erase from now: later programs
   and erases are dropped (and report success, as nobody is left to see
   them). With `tear` set the operation during which the power fails is
   left half done: the first half of a page's bytes, or the first half of a
   block's pages. 0 turns it off. */
void yxsmc_fault_power_cut(unsigned long n, int tear);
int yxsmc_power_lost(void);
/* Programs and erases since the last fault reset (dropped ones included). */
unsigned long yxsmc_op_count(void);

/* ---- Clock of the storage stack in the PC tools ------------------------- */

/* Fills the 8-byte time of the storage port's clock hook (hundredths of a
   second, second, minute, hour, day, month, year low and high byte) with
   the PC's local time; returns 1. */
int yxsmc_local_time(unsigned char* p_time);
/* Replaces the clock (tests); NULL restores the local time. */
typedef int (*yxsmc_clock_fn)(unsigned char* p_time);
void yxsmc_set_clock(yxsmc_clock_fn fn);

/* ---- Tracking allocator of the storage stack in the workbench ----------- */

void* yxsmc_malloc(unsigned size);
/* Releases one recorded block; a pointer that is not recorded is ignored. */
void yxsmc_free(void* p);
/* Releases every recorded block. */
void yxsmc_free_all(void);
size_t yxsmc_blocks_held(void);

#ifdef __cplusplus
}
#endif

#endif
