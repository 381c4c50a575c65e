# Flash emulation of virtual card images: used by the host port (a card in
# the console is an image file) and by the PC tools.
add_library(yxsmc STATIC
  ${CMAKE_CURRENT_LIST_DIR}/smc_flash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smc_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smc_heap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smc_clock.cpp)
yx_warnings(yxsmc)
target_include_directories(yxsmc PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_LIST_DIR}>)
target_link_libraries(yxsmc PUBLIC yxlock)
target_link_libraries(yxhost PUBLIC yxsmc)
target_include_directories(yxhost PRIVATE ${CMAKE_CURRENT_LIST_DIR})
