// The card slot: a card in the console is a virtual card image driven by
// the flash emulation, reached through the thirteen card port hooks.
#ifndef CARD_SLOT_H
#define CARD_SLOT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Puts the card image at `path` into the slot (taking out any card that
// was in it). 0 on success, -1 when the image cannot be opened.
int yxhost_card_insert(const char* path);
// The same for an image held in memory (`size` bytes at `image`), for a
// machine without files; the memory must stay valid while the card is in.
int yxhost_card_insert_memory(unsigned char* image, size_t size);
// Whether a file is a card image, judged by its first bytes (`n` of them,
// up to the 1024-byte header, at `head`) and its size in bytes: the header
// names a known chip, the rest of the header is zero and the file holds
// every page of that chip. Returns 0 when it is; else -1 with the reason
// in `why` (`why_size` bytes, always NUL-terminated).
int yxhost_card_image_check(const unsigned char* head, size_t n, unsigned long long file_size,
                            char* why, size_t why_size);
// Takes the card out of the slot (the image is closed).
void yxhost_card_eject(void);
// 1 while a card is in the slot.
int yxhost_card_present(void);

// The card I/O routines in the firmware's table order: write byte, read
// byte, busy wait, read enable, read disable, ALE on/off, CLE on/off, chip
// enable/disable, write protect off/on. Each slot is cast to its hook type.
typedef void (*yxhost_card_fn)(void);
#define YXHOST_CARD_ROUTINES 13
void yxhost_card_routines(yxhost_card_fn table[YXHOST_CARD_ROUTINES]);

#ifdef __cplusplus
}
#endif

#endif
