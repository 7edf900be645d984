# Install rules and the Debian package.
#
#   cmake --install build/release --prefix /usr            # everything
#   cmake --install build/release --prefix /usr --component daemon
#   cd build/release && cpack -G DEB                          # corvadel_<version>_<arch>.deb
#
# Components: "daemon" (ondrel, its units, sysusers file and man page), "cli"
# (corvadelctl, its man page and bash completion), "tray" (corvadel and its
# man page, when the program is built), "plugin" (qrvn_lib), "docs" (the
# package's copyright and changelog). The units name
# the installed program by its absolute path: they are written at install
# time, for the prefix the install runs with.
include(GNUInstallDirs)

# qrvn_lib goes to LIBDIR/corvadel; an installed program finds it there, at a
# fixed place relative to its own folder (shared/daa/qrvn_plugin.h).
set(CORVADEL_PLUGIN_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/corvadel)
file(RELATIVE_PATH corvadel_plugin_from_bindir /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CORVADEL_PLUGIN_INSTALL_DIR})
target_compile_definitions(corv_daa PRIVATE CORVADEL_PLUGIN_DIR_FROM_BINDIR="${corvadel_plugin_from_bindir}")

# Programs.
install(TARGETS ondrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT daemon)
install(TARGETS corvadelctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
if(TARGET corvadel)
  install(TARGETS corvadel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tray)
  # Its --version prints corv::kVersion (shared/version/version.h).
  target_link_libraries(corvadel PRIVATE corv_version)
endif()
install(TARGETS qrvn_lib LIBRARY DESTINATION ${CORVADEL_PLUGIN_INSTALL_DIR} COMPONENT plugin)
# The plugin calls nothing of libc itself, so the linker (--as-needed by
# default here) would leave libc out of its needed libraries; Debian requires
# every shared library to name it.
target_link_options(qrvn_lib PRIVATE "LINKER:--no-as-needed")

# Man pages, rendered from their scdoc sources at build time and compressed
# as Debian installs them.
find_program(SCDOC scdoc REQUIRED)
find_program(GZIP gzip REQUIRED)
set(corvadel_man_pages ondrel.8 corvadelctl.1)
if(TARGET corvadel)
  list(APPEND corvadel_man_pages corvadel.1)
endif()
set(corvadel_man_outputs)
foreach(page ${corvadel_man_pages})
  set(source ${PROJECT_SOURCE_DIR}/packaging/man/${page}.scd)
  set(output ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND sh -c "\"$0\" < \"$1\" | \"$2\" -9n > \"$3\"" ${SCDOC} ${source} ${GZIP} ${output}
    DEPENDS ${source}
    COMMENT "Rendering the man page ${page}"
    VERBATIM)
  list(APPEND corvadel_man_outputs ${output})
  string(REGEX MATCH "[0-9]$" section ${page})
  if(page MATCHES "^ondrel")
    set(component daemon)
  elseif(page MATCHES "^corvadelctl")
    set(component cli)
  else()
    set(component tray)
  endif()
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${corvadel_man_outputs})

# Bash completion.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/completion/corvadelctl
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT cli)

# systemd: the user unit, the machine-wide unit and the user it runs as.
# CORVADEL_SYSTEMD_PREFIX is where systemd looks for them (Debian 12: /lib
# for a /usr install; empty means the install prefix).
set(CORVADEL_SYSTEMD_PREFIX "" CACHE STRING "Folder below which lib/systemd and lib/sysusers.d are installed")
install(CODE "
  set(unit_prefix \"${CORVADEL_SYSTEMD_PREFIX}\")
  if(unit_prefix STREQUAL \"\")
    set(unit_prefix \"\${CMAKE_INSTALL_PREFIX}\")
  endif()
  foreach(pair \"ondrel.service;user\" \"ondrel-system.service;system\")
    list(GET pair 0 unit)
    list(GET pair 1 kind)
    file(READ \"${PROJECT_SOURCE_DIR}/packaging/systemd/\${unit}.in\" text)
    string(REPLACE \"@BINDIR@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" text \"\${text}\")
    file(WRITE \"${PROJECT_BINARY_DIR}/units/\${unit}\" \"\${text}\")
    file(INSTALL \"${PROJECT_BINARY_DIR}/units/\${unit}\"
         DESTINATION \"\${unit_prefix}/lib/systemd/\${kind}\"
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
  file(INSTALL \"${PROJECT_SOURCE_DIR}/packaging/sysusers/ondrel.conf\"
       DESTINATION \"\${unit_prefix}/lib/sysusers.d\"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
" COMPONENT daemon)

# The package's copyright and changelog, where Debian keeps them.
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
  COMMAND sh -c "\"$0\" -9nc < \"$1\" > \"$2\"" ${GZIP} ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
          ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
  VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvadel COMPONENT docs)

# The Debian package: every component, dependencies worked out from the
# programs by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvadel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Corvadel developers <developers@corvadel.org>")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "virtual CD/DVD-ROM drives for disc images")
set(CPACK_PACKAGE_DESCRIPTION
    "The ondrel daemon presents disc images (ISO, BIN/CUE, NRG, MDS, CCD, DMG,\n DAA and the UIF container) as discs in virtual DVD-ROM drives, to its\n control sockets and as iSCSI targets. corvadelctl manages the drives and\n compresses, decompresses and verifies images from a terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
    ${PROJECT_SOURCE_DIR}/packaging/debian/prerm
    ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
