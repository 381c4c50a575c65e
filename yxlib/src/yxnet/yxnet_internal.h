/* Shared between the network modules of the library. */
#ifndef YXNET_INTERNAL_H
#define YXNET_INTERNAL_H

#include "yxfw_net.h"

YX_BEGIN_C

/* Fills the parameter record from yx_inet_opt: interface, logging, keep
   alive, time-outs, user name and password, log files, port, line protocol,
   dial number and modem command. The secret and the DNS servers are left to
   the caller. */
void _yxnet_params_from_options(struct nvparam* nv);

/* Bounded copy of a NUL-terminated option string: at most size - 1 bytes,
   always terminated (the option fields need not be). */
void _yxnet_strlcpy(char* dst, const char* src, unsigned size);

/* Length of a string that may lack its terminator within max bytes. */
unsigned _yxnet_strnlen(const char* s, unsigned max);

YX_END_C

#endif
