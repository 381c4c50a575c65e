// The firmware side of the card slot: card presence and the card I/O table
// for the file API, a card image chosen for the run, and the card events of
// a key script.
#ifndef HOST_CARD_FW_H
#define HOST_CARD_FW_H

#ifdef __cplusplus
extern "C" {
#endif

// Puts the image at `path` into the slot for this run and remembers it, so
// that a later INSERT event puts the same image back. EJECT and INSERT
// events of a key script reach the storage stack from then on. 0 on
// success, -1 when the file is not a card image or cannot be opened
// (yxhost_card_refusal says why).
int yxhost_card_use(const char* path);
// Why the last yxhost_card_use or yxhost_card_push failed: a system error
// text, "not a card image: ...", or the holder of the image's lock.
const char* yxhost_card_refusal(void);

// The card events: take the card out or put the remembered image back, and
// tell the block layer (SMLCBCardEjected / SMLCBCardInserted).
void yxhost_card_pull(void);
int yxhost_card_push(void);

#ifdef __cplusplus
}
#endif

#endif
