# The Debian package: `cmake --build --preset release --target package`
# makes quillmor_<version>_<arch>.deb from the install rules, with the
# dependencies computed from the libraries the programs link.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quillmor developers <quillmor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text magazine Quillmor, issue #0000001, as its PC reader showed it")
set(CPACK_PACKAGE_DESCRIPTION
    "The first issue of the text magazine Quillmor, built into the program, shown
on an 80x25 colour text screen exactly as the magazine's own reader showed it
on an MS-DOS PC: in any terminal (quillmor), in a desktop window that looks
and keeps time like the PC's VGA text mode (quillmor-window), or as a static
web page (/usr/share/quillmor/web).")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Serving the issue over ssh takes Debian's sshd (the drop-in in
# /usr/share/quillmor/sshd_config.d).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS openssh-server)
set(CPACK_STRIP_FILES ON)
# Only what the rules install goes in: no build or source folders.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
# CPack installs what has been built and builds nothing itself (the
# package target builds everything first), so the package test, which
# runs CPack, never builds.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# Both programs and the page, or no package.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_complete.cmake)
include(CPack)
