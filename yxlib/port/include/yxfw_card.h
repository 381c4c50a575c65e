/* Firmware services of the card slot that the application file API calls:
   card presence, the table of card I/O routines and the clock of the file
   system. Each port supplies them. */
#ifndef YXFW_CARD_H
#define YXFW_CARD_H

#include "yxtypes.h"

YX_BEGIN_C

/* A slot of the card I/O table; each is cast to its port hook's type. */
typedef void (*YXFW_CARD_FN)(void);
#define YXFW_CARD_ROUTINES 13

/* Non-zero while a card is in the slot. */
int swi_smc_in(void);
/* Fills the thirteen card I/O routines in the order of the port hooks:
   write byte, read byte, busy wait, read enable, read disable, ALE on/off,
   CLE on/off, chip enable/disable, write protect off/on. */
void swi_io_oper_set(YXFW_CARD_FN table[YXFW_CARD_ROUTINES]);
/* The clock the file system dates its entries by: fills the 8-byte time
   record (hundredths of a second, second, minute, hour, day, month, year
   low byte, year high byte) and returns 1, or returns 0 when the machine
   has no clock to read (the file system then uses its fixed date). */
int swi_fs_time(unsigned char* p_time);

YX_END_C

#endif
