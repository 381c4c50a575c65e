# The Debian package of the kit (cpack -G DEB in the build folder):
# yx40-kit_VERSION_ARCH.deb with everything `cmake --install` puts into the
# prefix, under /usr. With -DYX_ARM_BUILD_DIR=<an ARM build folder> the
# package also holds the ARM build of the library.
set(YX_ARM_BUILD_DIR "" CACHE PATH "ARM build folder whose install goes into the package too")
set(CPACK_PACKAGE_NAME yx40-kit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "YX40 console SDK: device library, host runner and PC tools")
set(YX_PACKAGE_CONTACT "YX40 kit maintainers <yx40-kit@yx40.invalid>" CACHE STRING
  "Maintainer of the Debian package: a name and an e-mail address")
set(CPACK_PACKAGE_CONTACT "${YX_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION "The software development kit of the YX40 handheld console
(ARMv4, 320 x 240 LCD, SmartMedia card, PCM sound, key pad, serial line):
 - yxlib, the device runtime library every console program links, built
   for the console's processor and for the PC, with the PC's port of the
   console firmware and a runner that executes a program headless;
 - Assetbench, Stampwright and Packwright, the PC tools that convert
   pictures, sounds, fonts and MIDI files, build GXF and FXE files and
   packages, and work on virtual SmartMedia cards (Qt windows in Korean
   and a command line over the same engines);
 - yxconsole and yxnetpeer, the console's side of a serial line and a
   PPP peer for its network stack;
 - the default fonts, a CMake package (find_package(YX40)), pkg-config
   files and a project template.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The tools' shared libraries are found by dpkg-shlibdeps; what a console
# project's build needs besides is named here. Both build programs are
# named, not "ninja-build | make": the template and the README configure
# with -G Ninja, cmake's default generator needs make, and apt takes
# whichever side of an alternative another package already brings.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(yx_deb_depends "cmake (>= 3.20), ninja-build, make, g++, pkg-config, python3, libpng-dev, zlib1g-dev")
if(YX_HAVE_SDL2)
  string(APPEND yx_deb_depends ", libsdl2-dev")
endif()
if(YX_BUILD_TOOLS)
  string(APPEND yx_deb_depends ", qt6-qpa-plugins")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${yx_deb_depends}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "gcc-arm-none-eabi, libnewlib-arm-none-eabi, libstdc++-arm-none-eabi-newlib, qemu-system-arm")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
if(YX_ARM_BUILD_DIR)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${YX_ARM_BUILD_DIR};${PROJECT_NAME};ALL;/")
  # The ARM launcher is an ARM executable in an amd64 package, on purpose.
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME yx40-kit)
endif()

# The copyright file names every licence the package ships: the kit's own
# terms, lwIP's (inside the device library and yxnetpeer) and GNU Unifont's
# (the default fonts), each third party's as its Debian copyright file
# states it. The changelog is the native package's.
set(yx_doc_dir ${CMAKE_BINARY_DIR}/install/doc)
file(READ ${PROJECT_SOURCE_DIR}/cmake/debian/copyright-head.txt yx_copyright)
get_property(yx_lwip_src GLOBAL PROPERTY YX_LWIP_SRC)
set(yx_lwip_copyright ${yx_lwip_src}/debian/copyright)
if(NOT EXISTS ${yx_lwip_copyright})
  set(yx_lwip_copyright ${yx_lwip_src}/COPYING)
endif()
set(yx_third_parties "lwIP|${yx_lwip_copyright}")
if(TARGET yx_fonts)
  list(APPEND yx_third_parties "GNU Unifont|${YX_UNIFONT_COPYRIGHT}")
endif()
foreach(part ${yx_third_parties})
  string(REPLACE "|" ";" part "${part}")
  list(GET part 0 name)
  list(GET part 1 file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "the package's copyright file needs ${name}'s copyright file (${file})")
  endif()
  file(READ ${file} text)
  string(APPEND yx_copyright "\n---- ${name}: its copyright file ----\n\n${text}")
endforeach()
file(WRITE ${yx_doc_dir}/copyright.new "${yx_copyright}")
configure_file(${yx_doc_dir}/copyright.new ${yx_doc_dir}/copyright COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${yx_doc_dir}/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${yx_doc_dir}/changelog RESULT_VARIABLE yx_gzip_rc)
if(NOT yx_gzip_rc EQUAL 0)
  message(FATAL_ERROR "gzip of the package's changelog failed")
endif()
install(FILES ${yx_doc_dir}/copyright ${yx_doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/yx40-kit)

include(CPack)
