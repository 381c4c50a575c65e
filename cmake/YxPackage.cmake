# The Debian package of the kit (cpack -G DEB in the build folder):
# yx40-kit_VERSION_ARCH.deb with everything `cmake --install` puts into the
# prefix, under /usr. With -DYX_ARM_BUILD_DIR=<an ARM build folder> the
# package also holds the ARM build of the library.
set(YX_ARM_BUILD_DIR "" CACHE PATH "ARM build folder whose install goes into the package too")
set(CPACK_PACKAGE_NAME yx40-kit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "YX40 console SDK: device library, host runner and PC tools")
set(CPACK_PACKAGE_CONTACT "YX40 kit maintainers")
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
endif()
include(CPack)
