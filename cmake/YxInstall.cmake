# What `cmake --install` puts into the prefix, relative to it:
#   include/yx40/                   the public headers
#   <libdir>/libyxlib.a libyxhost.a libyxsmc.a, <libdir>/pkgconfig/yxhost.pc
#   lib/yx40-arm/                   the ARM build: libyxlib.a, libyxarm.a, yxarm.ld
#   bin/                            assetbench stampwright packwright yxconsole yxnetpeer yxarm
#   lib/yx40/tools/                 the three programs' window modules
#   share/man/man1/                 a manual page for each program
#   share/yx40/                     power-on.act, fonts/, template/, the ARM toolchain file
#   share/doc/yx40-kit/reference/   the reference pages
#   share/cmake/YX40/               the CMake package (find_package(YX40))
# A host build and an ARM build install into the same prefix; each adds its
# part of the package. The package folder is architecture-independent
# (share/) so that the cross build of a user's project finds it too.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# `cmake --install --strip` (and the Debian package, which installs so)
# strips the programs; CMake leaves static libraries alone, whose debug
# information names the build tree. They are stripped as Debian strips
# the static libraries it packages: debug information and compiler notes
# go, the symbols stay, the archive carries no time stamps.
function(yx_strip_archives_on_install dir)
  foreach(target ${ARGN})
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --remove-section=.comment
    --remove-section=.note --enable-deterministic-archives \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/$<TARGET_FILE_NAME:${target}>\" COMMAND_ERROR_IS_FATAL ANY)
endif()")
  endforeach()
endfunction()
set(YX40_INSTALL_CMAKEDIR share/cmake/YX40)
set(YX40_INSTALL_DATADIR share/yx40)
set(YX40_INSTALL_ARMDIR lib/yx40-arm)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/yxlib/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/yx40
  FILES_MATCHING PATTERN "*.h")
write_basic_package_version_file(${CMAKE_BINARY_DIR}/YX40ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/YX40Config.cmake ${CMAKE_BINARY_DIR}/YX40ConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/YX40Functions.cmake ${PROJECT_SOURCE_DIR}/cmake/YX40ReplayTest.cmake
  ${PROJECT_SOURCE_DIR}/cmake/fxe_image.py ${PROJECT_SOURCE_DIR}/cmake/yx40_assets.py
  DESTINATION ${YX40_INSTALL_CMAKEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/toolchain-arm-none-eabi.cmake DESTINATION ${YX40_INSTALL_DATADIR})

if(YX_TARGET_ARM)
  # The ARM port library is YX40::yxarm_port: YX40::yxarm is the host tool
  # that runs programs on the board (YX40ToolTargets.cmake), and the cross
  # build loads both export sets.
  set_target_properties(yxarm PROPERTIES EXPORT_NAME yxarm_port)
  install(TARGETS yxlib yxarm EXPORT YX40Arm ARCHIVE DESTINATION ${YX40_INSTALL_ARMDIR})
  yx_strip_archives_on_install(${YX40_INSTALL_ARMDIR} yxlib yxarm)
  install(FILES ${PROJECT_SOURCE_DIR}/yxlib/port/arm/yxarm.ld DESTINATION ${YX40_INSTALL_ARMDIR})
  install(EXPORT YX40Arm NAMESPACE YX40:: DESTINATION ${YX40_INSTALL_CMAKEDIR} FILE YX40ArmTargets.cmake)
  return()
endif()

install(TARGETS yxlib yxhost yxsmc yxlock EXPORT YX40Host ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
yx_strip_archives_on_install(${CMAKE_INSTALL_LIBDIR} yxlib yxhost yxsmc yxlock)
install(EXPORT YX40Host NAMESPACE YX40:: DESTINATION ${YX40_INSTALL_CMAKEDIR} FILE YX40HostTargets.cmake)
# What the host libraries need from the system, found again in the user's project.
configure_file(${PROJECT_SOURCE_DIR}/cmake/YX40Host.cmake.in ${CMAKE_BINARY_DIR}/YX40Host.cmake @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/YX40Host.cmake DESTINATION ${YX40_INSTALL_CMAKEDIR})

# yxhost.pc names its folders relative to where it lies, so the prefix can move.
set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH pc_up /${pc_dir} /)
string(REGEX REPLACE "/$" "" pc_up "${pc_up}")
set(YX_PC_PREFIX "\${pcfiledir}/${pc_up}")
set(YX_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}/yx40")
set(YX_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
set(YX_PC_SDL2_LIBS "")
if(YX_HAVE_SDL2)
  set(YX_PC_SDL2_LIBS -lSDL2)
endif()
configure_file(${PROJECT_SOURCE_DIR}/yxlib/yxhost.pc.in ${CMAKE_BINARY_DIR}/install/yxhost.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/yxhost.pc DESTINATION ${pc_dir})

install(FILES ${YX40_DEFAULT_PALETTE} DESTINATION ${YX40_INSTALL_DATADIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/template/ DESTINATION ${YX40_INSTALL_DATADIR}/template)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/reference/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/yx40-kit/reference)

if(YX_BUILD_TOOLS)
  install(TARGETS assetbench stampwright packwright yxconsole yxnetpeer yxarm EXPORT YX40Tools
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(EXPORT YX40Tools NAMESPACE YX40:: DESTINATION ${YX40_INSTALL_CMAKEDIR} FILE YX40ToolTargets.cmake)
  # The windows of the three desktop programs, loaded when a window opens.
  # Not directly in lib/: they are nobody's shared libraries, and the
  # package needs no ldconfig run for them.
  install(TARGETS assetbench_window stampwright_window packwright_window
    LIBRARY DESTINATION lib/yx40/tools)
  include(${PROJECT_SOURCE_DIR}/cmake/YxManPages.cmake)
  if(TARGET yx_fonts)
    install(DIRECTORY ${YX40_FONT_DIR}/ DESTINATION ${YX40_INSTALL_DATADIR}/fonts)
  endif()
endif()

include(${PROJECT_SOURCE_DIR}/cmake/YxPackage.cmake)
