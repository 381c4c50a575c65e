/* Pool of sector buffers: three static nodes on a last-in first-out free
 * list. Every storage path borrows its scratch sectors here and returns
 * them before it returns, so scratch space never comes from the heap. */
#include "media_internal.h"

YX_BEGIN_C

typedef struct tagBufNode {
    struct tagBufNode* next;
    ubyte data[SM_POOL_DATA_SIZE];
} BufNode;

static BufNode s_buf[SM_POOL_BUFFERS];
static BufNode* s_freePool;

void smbBufPoolInit(void) {
    for (int i = 0; i < SM_POOL_BUFFERS - 1; i++) s_buf[i].next = &s_buf[i + 1];
    s_buf[SM_POOL_BUFFERS - 1].next = NULL;
    s_freePool = &s_buf[0];
}

ubyte* smbAllocBuf(void) {
    BufNode* node = s_freePool;
    if (!node) return NULL;
    s_freePool = node->next;
    return node->data;
}

static int sm_isFree(const BufNode* node) {
    for (const BufNode* p = s_freePool; p; p = p->next)
        if (p == node) return 1;
    return 0;
}

/* A pointer that is not the data area of a lent node is ignored: a stray or
   repeated free can never link foreign memory into the pool or hand one
   buffer out twice. */
void smbFreeBuf(ubyte* buf) {
    if (!buf) return;
    for (int i = 0; i < SM_POOL_BUFFERS; i++) {
        BufNode* node = &s_buf[i];
        if (node->data != buf) continue;
        if (sm_isFree(node)) return;
        node->next = s_freePool;
        s_freePool = node;
        return;
    }
}

YX_END_C
