# The ARM port: start-up, vectors, task switch and interrupts in ARM
# assembly, the MMU with the stack guard, the board's timers, interrupt
# controller and UARTs, its LCD controller and keyboard, the card image and
# the run's files through semihosting (yxarm sets up the run). Linked into
# every console application of the cross build (yx_add_console_app).
if(NOT YX_TARGET_ARM)
  return()
endif()
set(YXARM_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(yxarm STATIC
  ${YXARM_DIR}/start.S
  ${YXARM_DIR}/arm_cpu.cpp
  ${YXARM_DIR}/arm_mmu.cpp
  ${YXARM_DIR}/arm_abort.cpp
  ${YXARM_DIR}/arm_board.cpp
  ${YXARM_DIR}/arm_fw.cpp
  ${YXARM_DIR}/arm_boot.cpp
  ${YXARM_DIR}/arm_shared.cpp
  ${YXARM_DIR}/arm_semihost.cpp
  ${YXARM_DIR}/arm_run.cpp
  ${YXARM_DIR}/arm_lcd.cpp
  ${YXARM_DIR}/arm_keys.cpp
  ${YXARM_DIR}/arm_card.cpp
  ${YXARM_DIR}/arm_sound.cpp
  ${YXARM_DIR}/arm_net.cpp
  ${YXARM_DIR}/arm_launch.cpp
  ${YXARM_DIR}/arm_handover.S
  ${YXARM_DIR}/../common/fw_kernel.cpp
  ${YXARM_DIR}/../common/fw_startup.cpp
  ${YXARM_DIR}/../common/fw_deadlock.cpp
  # The blitters, glyph output and mixing kernels both ports share.
  ${YXARM_DIR}/../common/fw_gfx.cpp
  ${YXARM_DIR}/arm_gfx.cpp
  ${YXARM_DIR}/arm_rect.S
  ${YXARM_DIR}/arm_reverse.S
  ${YXARM_DIR}/arm_reverse_keyed.S
  ${YXARM_DIR}/arm_keyed16.S
  ${YXARM_DIR}/arm_copy.S
  ${YXARM_DIR}/../common/fw_pcm_mix.cpp
  ${YXARM_DIR}/arm_voice_pairs.cpp
  ${YXARM_DIR}/../common/iis_model.cpp
  # The card slot and the flash emulation over an image in memory.
  ${YXARM_DIR}/../common/card_slot.cpp
  ${YXARM_DIR}/../common/lcd_picture.cpp
  ${YXARM_DIR}/../smc/smc_flash.cpp)
yx_warnings(yxarm)
# The board's card slot moves cycles only: the emulation's whole operations
# (for the PC tools' chip driver) stay out of its code.
target_compile_definitions(yxarm PRIVATE YXSMC_CYCLES_ONLY)
target_include_directories(yxarm
  PUBLIC $<BUILD_INTERFACE:${YXARM_DIR}/../../include> $<BUILD_INTERFACE:${YXARM_DIR}>
         $<INSTALL_INTERFACE:include/yx40>
  PRIVATE ${YXARM_DIR}/../../src ${YXARM_DIR}/../include ${YXARM_DIR}/../common ${YXARM_DIR}/../host ${YXARM_DIR}/../smc)
set(YX40_ARM_LINKER_SCRIPT ${YXARM_DIR}/yxarm.ld CACHE INTERNAL "the memory map every console program links with")
target_link_options(yxarm INTERFACE $<BUILD_INTERFACE:-T${YXARM_DIR}/yxarm.ld>
  $<INSTALL_INTERFACE:-T$<INSTALL_PREFIX>/lib/yx40-arm/yxarm.ld>)
# The library and its port call each other; the cycle is repeated on the link line.
target_link_libraries(yxarm PUBLIC yxlib)
target_link_libraries(yxlib INTERFACE yxarm)
