# Workbench build of the storage stack: the card file system and the file
# API compiled for the PC tools with YX_WORKBENCH (no card slot, no lock,
# no relative path, a tracking allocator, 512-byte writes go through), over
# the workbench build of the lower layers.
set(YXSTORAGE_WB_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB YXSTORAGE_WB_FAT CONFIGURE_DEPENDS ${YXSTORAGE_WB_DIR}/mediafat/*.cpp)
add_library(yxstorage_wb STATIC ${YXSTORAGE_WB_FAT} ${YXSTORAGE_WB_DIR}/mediamap/card_events.cpp)
yx_warnings(yxstorage_wb)
target_compile_options(yxstorage_wb PRIVATE ${YX_DEVICE_FLAGS})
target_include_directories(yxstorage_wb PRIVATE ${CMAKE_SOURCE_DIR}/yxlib/port/include)
target_link_libraries(yxstorage_wb PUBLIC yxmedia_low_wb)
