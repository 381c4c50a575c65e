# A manual page for each program, made at build time from its --help text
# (cmake/help_to_man.cmake) and installed gzipped into share/man/man1.
set(yx_man_dir ${CMAKE_BINARY_DIR}/man)
set(yx_man_pages)
foreach(entry
    "assetbench|convert pictures, sounds, fonts and MIDI files for the YX40 console, build GXF files and work on virtual cards"
    "stampwright|build an FXE file of a YX40 console program"
    "packwright|build and list YX40 package and patch files"
    "yxconsole|serve a virtual card to the PC tools over a serial line, as a YX40 console does"
    "yxnetpeer|the PPP peer of a YX40 console: a dial-up answer, name lookups and echo services"
    "yxarm|run a YX40 console program built for its processor on the emulated ARM board")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 tool)
  list(GET entry 1 summary)
  set(page ${yx_man_dir}/${tool}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${tool}> -DNAME=${tool} "-DSUMMARY=${summary}"
            -DVERSION=${PROJECT_VERSION} -DOUT=${page} -P ${PROJECT_SOURCE_DIR}/cmake/help_to_man.cmake
    DEPENDS ${tool} ${PROJECT_SOURCE_DIR}/cmake/help_to_man.cmake
    COMMENT "Manual page of ${tool}")
  list(APPEND yx_man_pages ${page})
endforeach()
add_custom_target(yx_man_pages ALL DEPENDS ${yx_man_pages})
install(FILES ${yx_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
