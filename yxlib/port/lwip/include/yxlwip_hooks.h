/* What a program that links the YX40 lwIP build supplies: memory, a random
   source, the assert handler and the packet pool's size. The console's network stack port supplies
   them on the device library's services; yxnetpeer on the C library. */
#ifndef YXLWIP_HOOKS_H
#define YXLWIP_HOOKS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void* yxlwip_malloc(size_t size);
void* yxlwip_calloc(size_t count, size_t size);
void yxlwip_free(void* ptr);
uint32_t yxlwip_rand(void);
void yxlwip_assert(const char* msg, const char* file, int line);
/* How many packet buffers of the pool may be in use at once; 0 for any. */
unsigned yxlwip_pool_limit(void);
/* How many are (lwip_fixes.c). */
unsigned yxlwip_pool_in_use(void);
/* Small packet buffers: how many heap buffers of at most
   yxlwip_small_size() packet bytes may be in use at once (0 for any), and
   how many are (lwip_fixes.c). */
unsigned yxlwip_small_limit(void);
unsigned yxlwip_small_size(void);
unsigned yxlwip_small_in_use(void);
/* DNS datagrams received from servers since the start (lwip_fixes.c). */
unsigned yxlwip_dns_replies(void);

#ifdef __cplusplus
}
#endif

#endif
