/* Chip-byte interface of the flash chip driver.
 *
 * On the console every cycle goes through the port hooks: the command and
 * address latches are raised around their byte, and the data direction is
 * switched before a run of reads or writes. In the workbench build
 * (YX_WORKBENCH) the same cycles go straight to the flash emulation of the
 * open card image, and the identification reads the image's header.
 */
#ifndef MEDIA_CHIP_H
#define MEDIA_CHIP_H

#include "media_internal.h"

#ifdef YX_WORKBENCH
#include "yxsmc.h"

static inline void SM_CHIP_ENABLE(udword) {}
static inline void SM_CHIP_DISABLE(udword) {}
static inline void SM_WRITE_CMD(udword, ubyte cmd) { yxsmc_command(cmd); }
static inline void SM_WRITE_ADDR(udword, ubyte addr) { yxsmc_address(addr); }
static inline void SM_WRITE_DATA(udword, ubyte data) { yxsmc_write(data); }
static inline ubyte SM_READ_DATA(udword) { return yxsmc_read(); }
static inline void SM_READ_DATA_RUN(udword, ubyte* p_buf, udword n) { yxsmc_read_run(p_buf, n); }
static inline void SM_WRITE_DATA_RUN(udword, const ubyte* p_buf, udword n) { yxsmc_write_run(p_buf, n); }
static inline void SM_WAIT_TR(udword) {}
static inline void SM_WRITE_EN(udword) {}
static inline void SM_WRITE_DIS(udword) {}
static inline void SM_READ_EN(udword) {}
static inline void SM_READ_DIS(udword) {}

/* Identification bytes: the image's first two bytes. */
static inline void SM_READ_ID_BYTES(udword, ubyte* p_id) { yxsmc_header_id(p_id); }
/* The emulation decodes addresses by the identified chip's geometry. */
static inline void SM_CHIP_IDENTIFIED(udword, udword device_index) {
    const sDEV_INFO* info = &s_devInfo[device_index];
    yxsmc_set_geometry(info->szP, info->PpB, device_index >= DI_64M);
}

/* The emulation also takes each read, program and erase whole: the same
   cycles in one call (flash.cpp uses these where they are defined). */
#define SM_WHOLE_OPERATIONS 1
static inline void SM_READ_OP(udword, ubyte cmd, const ubyte* p_addr, int n_addr, ubyte* p_buf, udword count) {
    yxsmc_read_op(cmd, p_addr, n_addr, p_buf, count);
}
/* Returns the status byte read after the confirm. */
static inline ubyte SM_PROGRAM_OP(udword, const ubyte* p_addr, int n_addr, const ubyte* p_data, udword n_data,
                                  const ubyte* p_spare, udword n_spare) {
    return yxsmc_program_op(p_addr, n_addr, p_data, n_data, p_spare, n_spare);
}
static inline ubyte SM_ERASE_OP(udword, const ubyte* p_addr, int n_addr) { return yxsmc_erase_op(p_addr, n_addr); }

#else

static inline void SM_CHIP_ENABLE(udword drv) { SM_CHIP_EN((int)drv); }
static inline void SM_CHIP_DISABLE(udword drv) { SM_CHIP_DIS((int)drv); }
static inline void SM_WRITE_CMD(udword drv, ubyte cmd) {
    SM_CLE_EN((int)drv);
    sm_write_yx40(cmd);
    SM_CLE_DIS((int)drv);
}
static inline void SM_WRITE_ADDR(udword drv, ubyte addr) {
    SM_ALE_EN((int)drv);
    sm_write_yx40(addr);
    SM_ALE_DIS((int)drv);
}
static inline void SM_WRITE_DATA(udword, ubyte data) { sm_write_yx40(data); }
static inline ubyte SM_READ_DATA(udword) { return sm_read_yx40(); }
/* A page's data cycles, one hook call a byte in their order: the hook is
   looked up once for the run, as it cannot change inside one, and the loop
   takes four bytes a pass, so the bus costs little more than its calls. */
static inline void SM_READ_DATA_RUN(udword, ubyte* p_buf, udword n) {
    ubyte (*const read)(void) = sm_read_yx40;
    udword i = 0;
    for (; i + 4 <= n; i += 4) {
        p_buf[i] = read();
        p_buf[i + 1] = read();
        p_buf[i + 2] = read();
        p_buf[i + 3] = read();
    }
    for (; i < n; i++) p_buf[i] = read();
}
static inline void SM_WRITE_DATA_RUN(udword, const ubyte* p_buf, udword n) {
    void (*const write)(ubyte) = sm_write_yx40;
    udword i = 0;
    for (; i + 4 <= n; i += 4) {
        write(p_buf[i]);
        write(p_buf[i + 1]);
        write(p_buf[i + 2]);
        write(p_buf[i + 3]);
    }
    for (; i < n; i++) write(p_buf[i]);
}
static inline void SM_WAIT_TR(udword) { sm_busy_yx40(); }
static inline void SM_WRITE_EN(udword) { sm_read_dis_yx40(); }
static inline void SM_WRITE_DIS(udword) { sm_read_en_yx40(); }
static inline void SM_READ_EN(udword) { sm_read_en_yx40(); }
static inline void SM_READ_DIS(udword) { sm_read_dis_yx40(); }

/* READ ID: command, one address cycle of 0, then maker and device code. */
static inline void SM_READ_ID_BYTES(udword drv, ubyte* p_id) {
    SM_WRITE_EN(drv);
    SM_WRITE_CMD(drv, READ_ID_CMD);
    SM_WRITE_ADDR(drv, 0x00);
    SM_WRITE_DIS(drv);
    SM_WAIT_TR(drv);
    SM_READ_EN(drv);
    p_id[0] = SM_READ_DATA(drv);
    p_id[1] = SM_READ_DATA(drv);
    SM_READ_DIS(drv);
}
static inline void SM_CHIP_IDENTIFIED(udword, udword) {}

#endif

#endif
