# Install rules and the Debian package: the command (bin), the module (lib), the host interface
# header as <usipost/host_api.h> with a pkg-config file and a CMake package config, the manual
# page, the bash completion, the docs and the FreeCAD post-processor, each in its usual place.
include(CMakePackageConfigHelpers)

# The manual page and the completion are made by the command from its own command table.
set(USIPOST_GENERATED_SHARE ${CMAKE_BINARY_DIR}/share)
add_custom_command(
  OUTPUT ${USIPOST_GENERATED_SHARE}/usipost.1 ${USIPOST_GENERATED_SHARE}/usipost.1.gz
         ${USIPOST_GENERATED_SHARE}/usipost.bash ${USIPOST_GENERATED_SHARE}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${USIPOST_GENERATED_SHARE}
  COMMAND usipost_cli --manual > ${USIPOST_GENERATED_SHARE}/usipost.1
  COMMAND gzip -9nc ${USIPOST_GENERATED_SHARE}/usipost.1 > ${USIPOST_GENERATED_SHARE}/usipost.1.gz
  COMMAND usipost_cli --completion bash > ${USIPOST_GENERATED_SHARE}/usipost.bash
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/cmake/debian/changelog > ${USIPOST_GENERATED_SHARE}/changelog.gz
  DEPENDS usipost_cli ${CMAKE_SOURCE_DIR}/cmake/debian/changelog
  COMMENT "Making the manual page and the bash completion from the command table")
add_custom_target(usipost_manual ALL
  DEPENDS ${USIPOST_GENERATED_SHARE}/usipost.1.gz ${USIPOST_GENERATED_SHARE}/usipost.bash)

install(TARGETS usipost LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS usipost_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${USIPOST_HOST_API_HEADER}
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/usipost)
install(FILES ${USIPOST_GENERATED_SHARE}/usipost.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${USIPOST_GENERATED_SHARE}/usipost.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME usipost)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/debian/copyright
              ${USIPOST_GENERATED_SHARE}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# FreeCAD lists the posts of the folder its CAM preferences name (docs/freecad.md); the post finds
# the command in bin/ beside this share/.
install(FILES ${CMAKE_SOURCE_DIR}/integrations/freecad/usipost_post.py
        DESTINATION ${CMAKE_INSTALL_DATADIR}/usipost/freecad)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        PATTERN run EXCLUDE)

# pkg-config: the header for hosts built against the interface, the module to load (${module}).
# Its paths are the install prefix's own, written when installing (cmake --install --prefix, or
# /usr for the package), so that pkg-config gives plain paths such as -I/usr/include.
set(USIPOST_PC_PREFIX "@USIPOST_PC_PREFIX@")  # kept for the install step to fill in
configure_file(${CMAKE_SOURCE_DIR}/cmake/usipost.pc.in ${CMAKE_BINARY_DIR}/usipost.pc.in @ONLY)
# It is written straight to its place, not through the build folder, so that installs into
# several prefixes at once (the tests do) each get their own.
install(CODE "set(USIPOST_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(usipost_pc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/usipost.pc\")
  message(STATUS \"Installing: \${usipost_pc}\")
  configure_file(\"${CMAKE_BINARY_DIR}/usipost.pc.in\" \"\${usipost_pc}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${usipost_pc}\")")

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
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})  # the package lands in the build folder
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "usipost developers <dev@usipost.invalid>")
set(CPACK_PACKAGE_DESCRIPTION "A CAM host loads the module libusipost.so to export a machining job to a
three-axis machine program. The usipost command is a host of its own: it exports jobs and G-code
programs from files, keeps tools in SQLite and draws what it wrote.")
# The module lies in the library folder: ldconfig runs when it comes or goes.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
