# find_package(YX40) for a console project:
#   YX40::yxlib, YX40::yxhost   the device library and the host port (host build)
#   YX40::yxlib                 with the ARM port linked in (cross build with
#                               ${YX40_TOOLCHAIN_FILE})
#   YX40::assetbench, YX40::stampwright, YX40::packwright, ...   the tools
#   yx_add_console_app and the asset rules (YX40Functions.cmake)
#   YX40_FONT_DIR               the default fonts (eng8x16.gft, kor16.gft, .c forms)
#   YX40_DEFAULT_PALETTE        the power-on palette (.act)
#   YX40_TOOLCHAIN_FILE         the toolchain file of the ARM cross build
get_filename_component(_yx40_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
set(YX40_DATA_DIR ${_yx40_prefix}/share/yx40)
set(YX40_FONT_DIR ${YX40_DATA_DIR}/fonts)
set(YX40_DEFAULT_PALETTE ${YX40_DATA_DIR}/power-on.act)
set(YX40_TOOLCHAIN_FILE ${YX40_DATA_DIR}/toolchain-arm-none-eabi.cmake)
set(YX40_FXE_IMAGE ${CMAKE_CURRENT_LIST_DIR}/fxe_image.py)
unset(_yx40_prefix)

if(YX_TARGET_ARM)
  set(_yx40_part ${CMAKE_CURRENT_LIST_DIR}/YX40ArmTargets.cmake)
  set(_yx40_missing "the ARM build of the device library is not installed")
else()
  set(_yx40_part ${CMAKE_CURRENT_LIST_DIR}/YX40Host.cmake)
  set(_yx40_missing "the host build of the device library is not installed")
endif()
if(NOT EXISTS ${_yx40_part})
  set(YX40_FOUND FALSE)
  set(YX40_NOT_FOUND_MESSAGE "${_yx40_missing} in ${CMAKE_CURRENT_LIST_DIR}")
  return()
endif()
# The libraries are C++ inside: a C project links them with the C++ driver,
# which brings the C++ runtime.
if(NOT CMAKE_CXX_COMPILER_LOADED)
  enable_language(CXX)
endif()
include(${_yx40_part})
unset(_yx40_part)
unset(_yx40_missing)

# The tools are host programs; the cross build runs them too.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/YX40ToolTargets.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/YX40ToolTargets.cmake)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/YX40Functions.cmake)
