// Card slot services of the host firmware over the flash emulation: card
// presence, the card I/O table and the card events of a key script.
#include "host_card_fw.h"

#include <string>

#include "card_slot.h"
#include "yxfw_card.h"
#include "yxhost.h"
#include "yxstdio.h"

namespace {

std::string s_image;  // the image of this run, put back by INSERT

void on_card_event(int inserted) {
    if (inserted) yxhost_card_push();
    else yxhost_card_pull();
}

}  // namespace

extern "C" {

int swi_smc_in(void) {
    yxhost_irq_point();
    return yxhost_card_present();
}

void swi_io_oper_set(YXFW_CARD_FN table[YXFW_CARD_ROUTINES]) {
    yxhost_irq_point();
    yxhost_card_fn routines[YXHOST_CARD_ROUTINES];
    yxhost_card_routines(routines);
    for (int i = 0; i < YXFW_CARD_ROUTINES; ++i) table[i] = routines[i];
}

int yxhost_card_use(const char* path) {
    s_image = path;
    yxhost_set_card_event_handler(on_card_event);
    return yxhost_card_insert(path);
}

void yxhost_card_pull(void) {
    if (!yxhost_card_present()) return;
    yxhost_card_eject();
    SMLCBCardEjected(0);
}

int yxhost_card_push(void) {
    if (yxhost_card_present() || s_image.empty()) return yxhost_card_present() ? 0 : -1;
    if (yxhost_card_insert(s_image.c_str()) != 0) return -1;
    SMLCBCardInserted(0);
    return 0;
}

}  // extern "C"
