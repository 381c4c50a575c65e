# Advisory locks on card images and serial lines, shared by the host port
# (the runner's card slot and serial port) and the PC tools.
add_library(yxlock STATIC ${CMAKE_CURRENT_LIST_DIR}/file_lock.cpp ${CMAKE_CURRENT_LIST_DIR}/line_lock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lock_holder.cpp)
yx_warnings(yxlock)
target_include_directories(yxlock PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_LIST_DIR}>)
