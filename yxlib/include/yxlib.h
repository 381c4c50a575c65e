/* Umbrella header of the YX40 device library: every family in one include. */
#ifndef YXLIB_H
#define YXLIB_H

#include "yxtypes.h"
#include "yxconfig.h"
#include "yxos.h"
#include "yxmem.h"
#include "yxstdlib.h"
#include "yxstdio.h"
#include "yxgraphic.h"
#include "yxfont.h"
#include "yxsound.h"
#include "yxnet.h"
#include "yxserial.h"

#endif
