# Workbench build of the lower storage layers (port helpers, sector pool,
# block layer with ECC and physical format, chip driver, name conversion):
# the device sources compiled for the PC tools with YX_WORKBENCH, so the
# chip driver talks to the flash emulation of a card image directly.
# The workbench build of the file system above links this library rather
# than compiling these sources a second time.
set(YXMEDIA_LOW_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(yxmedia_low_wb STATIC
  ${YXMEDIA_LOW_DIR}/mediaport.cpp
  ${YXMEDIA_LOW_DIR}/mediabuf.cpp
  ${YXMEDIA_LOW_DIR}/mediacode.cpp
  ${YXMEDIA_LOW_DIR}/mediacode_table.cpp
  ${YXMEDIA_LOW_DIR}/mediamap/ecc.cpp
  ${YXMEDIA_LOW_DIR}/mediamap/flash.cpp
  ${YXMEDIA_LOW_DIR}/mediamap/lpt.cpp
  ${YXMEDIA_LOW_DIR}/mediamap/lpt_io.cpp
  ${YXMEDIA_LOW_DIR}/mediamap/format.cpp)
yx_warnings(yxmedia_low_wb)
target_compile_options(yxmedia_low_wb PRIVATE ${YX_DEVICE_FLAGS})
target_compile_definitions(yxmedia_low_wb PUBLIC YX_WORKBENCH=1)
target_include_directories(yxmedia_low_wb
  PUBLIC ${CMAKE_SOURCE_DIR}/yxlib/include ${CMAKE_SOURCE_DIR}/yxlib/src)
target_link_libraries(yxmedia_low_wb PUBLIC yxsmc)
