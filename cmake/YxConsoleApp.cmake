# yx_add_console_app(name SOURCES a.c b.cpp ...)
# Builds a console application (it defines YxMain) against the device library
# and the host port; the result runs on the PC runner.
# In the ARM cross build (cmake/toolchain-arm-none-eabi.cmake) the same call
# links the ARM port instead and produces an ELF image for the console's
# processor, run with qemu-system-arm -M versatilepb -kernel NAME.elf.
function(yx_add_console_app name)
  cmake_parse_arguments(A "" "" "SOURCES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(YX_TARGET_ARM)
    target_link_libraries(${name} PRIVATE yxarm)
    set_target_properties(${name} PROPERTIES SUFFIX ".elf")
  else()
    target_link_libraries(${name} PRIVATE yxhost)
  endif()
endfunction()
