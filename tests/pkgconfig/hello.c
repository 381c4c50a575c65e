/* A console application in C: sleeps through a few ticks and prints. */
#include <stdio.h>

#include "yxlib.h"

void YxMain(void* arg) {
    (void)arg;
    YxThreadSleep(5);
    printf("hello from YxMain after %u ms\n", YxTickCountGet());
}
