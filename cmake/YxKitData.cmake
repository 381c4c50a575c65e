# Data files of the kit that console projects use: the power-on palette
# (the default palette of yx_add_image) and the default fonts' folder
# (made in tools/fonts). The same names point into the install prefix in
# an installed kit (YX40Config.cmake).
set(YX40_DATA_DIR ${CMAKE_BINARY_DIR}/share/yx40)
set(YX40_FONT_DIR ${CMAKE_BINARY_DIR}/share/fonts)
set(YX40_DEFAULT_PALETTE ${YX40_DATA_DIR}/power-on.act)
find_program(YX_PYTHON3_DATA python3 REQUIRED)
add_custom_command(OUTPUT ${YX40_DEFAULT_PALETTE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${YX40_DATA_DIR}
  COMMAND ${YX_PYTHON3_DATA} ${PROJECT_SOURCE_DIR}/scripts/power_on_palette.py ${YX40_DEFAULT_PALETTE}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/power_on_palette.py
  COMMENT "The power-on palette (share/yx40/power-on.act)" VERBATIM)
add_custom_target(yx_palette ALL DEPENDS ${YX40_DEFAULT_PALETTE})
