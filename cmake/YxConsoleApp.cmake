# yx_add_console_app(name SOURCES a.c b.cpp ...)
# Builds a console application (it defines YxMain) against the device library
# and the host port; the result runs on the PC runner.
function(yx_add_console_app name)
  cmake_parse_arguments(A "" "" "SOURCES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE yxhost)
endfunction()
