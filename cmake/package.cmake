# The Debian package: `cmake --build --preset release --target package`
# builds everything and makes quillmor_<version>_<arch>.deb from the
# install rules, with the dependencies computed from the libraries the
# programs link. Two builds from the same source make the same bytes.
#
# The publisher's name and address and the project's home page are
# settings (QUILLMOR_MAINTAINER, QUILLMOR_HOMEPAGE, in install.cmake).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUILLMOR_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUILLMOR_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text magazine Quillmor, issue #0000001, as its PC reader showed it")
set(CPACK_PACKAGE_DESCRIPTION
    "The first issue of the text magazine Quillmor, built into the program, shown
on an 80x25 colour text screen exactly as the magazine's own reader showed it
on an MS-DOS PC: in any terminal (quillmor), in a desktop window that looks
and keeps time like the PC's VGA text mode (quillmor-window), or as a static
web page (/usr/share/quillmor/web).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A reader of one built-in text, as a pager is of others: "text", not
# "games" (nothing is played, and games would go to /usr/games, off
# root's path, with their manual in section 6).
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Serving the issue over ssh takes Debian's sshd (the drop-in in
# /usr/share/quillmor/sshd_config.d).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS openssh-server)
# Only what the rules install goes in: no build or source folders.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
# Folders as Debian has them whatever the builder's umask (files get their
# modes from the install rules).
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)

# Every time in the package is the release's, from the changelog's latest
# entry, unless the builder sets SOURCE_DATE_EPOCH itself (as Debian's
# tools do): CPack stamps the archive's files and members with it.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT trailer MATCHES "  ([A-Z][a-z][a-z], [0-9][0-9] [A-Z][a-z][a-z] [0-9]+ [0-9:]+ [+-][0-9]+)$")
  message(FATAL_ERROR "packaging/changelog: its latest entry has no date line ( -- name <address>  date)")
endif()
execute_process(COMMAND date -u -d "${CMAKE_MATCH_1}" +%s OUTPUT_VARIABLE CPACK_QUILLMOR_RELEASE_TIME
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/package_config.cmake)

# The programs are stripped as Debian's own packages are (dh_strip's
# options: the compiler's .comment and .note go too), by the script
# below, in the staging folder.
set(CPACK_QUILLMOR_STRIP ${CMAKE_STRIP})
set(CPACK_QUILLMOR_LINTIAN_OVERRIDES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides)
# Both programs and the page, or no package.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_complete.cmake)
include(CPack)
