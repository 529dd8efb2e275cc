# Install rules and the Debian package: the command (bin), the module (lib), the host interface
# header as <usipost/host_api.h> with a pkg-config file and a CMake package config, the manual
# page, the bash completion, the docs and the FreeCAD post-processor, each in its usual place.
include(CMakePackageConfigHelpers)

# The manual page and the completion are made by the command from its own command table.
set(USIPOST_GENERATED_SHARE ${CMAKE_BINARY_DIR}/share)
add_custom_command(
  OUTPUT ${USIPOST_GENERATED_SHARE}/usipost.1 ${USIPOST_GENERATED_SHARE}/usipost.bash
  COMMAND ${CMAKE_COMMAND} -E make_directory ${USIPOST_GENERATED_SHARE}
  COMMAND usipost_cli --manual > ${USIPOST_GENERATED_SHARE}/usipost.1
  COMMAND usipost_cli --completion bash > ${USIPOST_GENERATED_SHARE}/usipost.bash
  DEPENDS usipost_cli
  COMMENT "Making the manual page and the bash completion from the command table")
add_custom_target(usipost_manual ALL
  DEPENDS ${USIPOST_GENERATED_SHARE}/usipost.1 ${USIPOST_GENERATED_SHARE}/usipost.bash)

install(TARGETS usipost LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS usipost_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/src/module/host/host_api.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/usipost)
install(FILES ${USIPOST_GENERATED_SHARE}/usipost.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${USIPOST_GENERATED_SHARE}/usipost.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME usipost)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# FreeCAD lists the posts of the folder its CAM preferences name (docs/freecad.md); the post finds
# the command in bin/ beside this share/.
install(FILES ${CMAKE_SOURCE_DIR}/integrations/freecad/usipost_post.py
        DESTINATION ${CMAKE_INSTALL_DATADIR}/usipost/freecad)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        PATTERN run EXCLUDE)

# pkg-config: the header for hosts built against the interface, the module to load (${module}).
# Its prefix is taken from where it lies, so that an installed tree may move (DESTDIR, --prefix).
file(RELATIVE_PATH USIPOST_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" USIPOST_PC_TO_PREFIX "${USIPOST_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/usipost.pc.in ${CMAKE_BINARY_DIR}/usipost.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/usipost.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# find_package(usipost): the targets usipost::host_api (the header) and usipost::module.
set(USIPOST_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/usipost)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/usipostConfig.cmake.in
  ${CMAKE_BINARY_DIR}/usipostConfig.cmake INSTALL_DESTINATION ${USIPOST_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/usipostConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/usipostConfig.cmake ${CMAKE_BINARY_DIR}/usipostConfigVersion.cmake
        DESTINATION ${USIPOST_CMAKE_DIR})

# cpack -G DEB (see README.md): one package with all of the above, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME usipost)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "usipost developers")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
