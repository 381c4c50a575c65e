/* A program for the GXF and FXE rules: it only has to link. */
#include "yxlib.h"

void YxMain(void* arg) {
    (void)arg;
    YxThreadSleep(1);
}
