# What `cmake --install` puts where, and the Debian package made from the
# same rules (`cmake --build --preset release --target package`).
#
# Each program and the web page is installed when it has been built, with
# what belongs to it (the window's manual page, desktop entry and icons;
# the page's folder), so a tree left by `./run.sh` (the terminal program
# only) installs; each one left out is named, with the command that builds
# everything.
include(GNUInstallDirs)

set(QUILLMOR_BUILD_ALL_HINT "cmake --build --preset release builds everything")

# Who publishes this build: the package's Maintainer field, its changelog
# and its copyright file name them. The defaults are placeholders on
# example.org, which the publisher replaces (-DQUILLMOR_MAINTAINER=...).
set(QUILLMOR_MAINTAINER "Quillmor developers <quillmor@example.org>"
  CACHE STRING "The package's maintainer, as Name <address> (the default is a placeholder)")
set(QUILLMOR_HOMEPAGE "https://quillmor.example.org/"
  CACHE STRING "The project's home page or repository, for the package's Homepage (the default is a placeholder)")

find_program(QUILLMOR_GZIP gzip REQUIRED)
set(QUILLMOR_DOC_DIR ${CMAKE_BINARY_DIR}/doc)

# Writes content to path only where it differs, so that what is made from
# the file is not made again for nothing.
function(quillmor_write_if_changed path content)
  file(WRITE ${path}.new "${content}")
  configure_file(${path}.new ${path} COPYONLY)
  file(REMOVE ${path}.new)
endfunction()

# The licence in Debian's machine-readable copyright format, made from
# LICENSE itself so that the text lives in one place.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE
  ${CMAKE_SOURCE_DIR}/README.md)
string(FIND "${licence}" "Permission is hereby granted" body_at)
if(body_at EQUAL -1 OR NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*)\n\nPermission is hereby granted")
  message(FATAL_ERROR "LICENSE no longer reads as the MIT licence: the copyright file (cmake/install.cmake) needs its new name")
endif()
set(holder "${CMAKE_MATCH_1}")
set(scope "${CMAKE_MATCH_2}")
string(SUBSTRING "${licence}" ${body_at} -1 body)
string(STRIP "${body}" body)
# A paragraph's lines are indented by one blank and its empty lines are ".".
foreach(text scope body)
  string(REPLACE "\n\n" "\n.\n" ${text} "${${text}}")
  string(REPLACE "\n" "\n " ${text} " ${${text}}")
endforeach()
quillmor_write_if_changed(${QUILLMOR_DOC_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Quillmor
Upstream-Contact: ${QUILLMOR_MAINTAINER}
Source: ${QUILLMOR_HOMEPAGE}

Files: *
Copyright: ${holder}
License: Expat
Comment:
${scope}

License: Expat
${body}
")

# The README as the package has it: without the picture lines, since the
# pictures stay in the source.
file(READ ${CMAKE_SOURCE_DIR}/README.md readme)
string(REGEX REPLACE "\n!\\[[^\n]*\\]\\([^\n]*\\)\n" "\n" readme "${readme}")
string(REGEX REPLACE "\n\n\n+" "\n\n" readme "${readme}")
quillmor_write_if_changed(${QUILLMOR_DOC_DIR}/README.md "${readme}")

configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${QUILLMOR_DOC_DIR}/changelog @ONLY)

# The documents compressed as Debian keeps them (gzip -9n: no name, no
# time stamp, so every build makes the same bytes). The manual page serves
# both programs: the window's is a link to it. Made with either program,
# so whatever builds one builds them.
set(QUILLMOR_MANUAL ${CMAKE_BINARY_DIR}/man/quillmor.1.gz)
set(QUILLMOR_WINDOW_MANUAL ${CMAKE_BINARY_DIR}/man/quillmor-window.1.gz)
set(documents ${QUILLMOR_MANUAL} ${QUILLMOR_WINDOW_MANUAL})
add_custom_command(
  OUTPUT ${QUILLMOR_MANUAL} ${QUILLMOR_WINDOW_MANUAL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${QUILLMOR_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/docs/quillmor.1 > ${QUILLMOR_MANUAL}
  COMMAND ${CMAKE_COMMAND} -E create_symlink quillmor.1.gz ${QUILLMOR_WINDOW_MANUAL}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/quillmor.1
  COMMENT "Compressing the manual page")
foreach(name README.md changelog)
  add_custom_command(
    OUTPUT ${QUILLMOR_DOC_DIR}/${name}.gz
    COMMAND ${QUILLMOR_GZIP} -9 -n -c ${QUILLMOR_DOC_DIR}/${name} > ${QUILLMOR_DOC_DIR}/${name}.gz
    DEPENDS ${QUILLMOR_DOC_DIR}/${name}
    COMMENT "Compressing ${name}")
  list(APPEND documents ${QUILLMOR_DOC_DIR}/${name}.gz)
endforeach()
add_custom_target(quillmor_documents ALL DEPENDS ${documents})
add_dependencies(quillmor quillmor_documents)
if(TARGET quillmor-window)
  add_dependencies(quillmor-window quillmor_documents)
endif()

# The window's icon for the desktop, in the hicolor theme's layout, made
# from its drawing by make_icons (built in tools/).
set(QUILLMOR_ICON_SIZES 16 24 32 48 64 128 256)
if(TARGET quillmor-window)
  set(QUILLMOR_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
  set(icons ${QUILLMOR_ICON_DIR}/scalable/apps/quillmor.svg)
  foreach(size ${QUILLMOR_ICON_SIZES})
    list(APPEND icons ${QUILLMOR_ICON_DIR}/${size}x${size}/apps/quillmor.png)
  endforeach()
  add_custom_command(
    OUTPUT ${icons}
    COMMAND make_icons ${QUILLMOR_ICON_DIR} ${QUILLMOR_ICON_SIZES}
    DEPENDS make_icons
    COMMENT "Drawing the icons"
    VERBATIM)
  add_custom_target(quillmor_icons ALL DEPENDS ${icons})
  add_dependencies(quillmor-window quillmor_icons)
endif()

# Installs files into destination (relative to the prefix) when the file
# built (a program, or the file that shows the rest were made) exists at
# install time; links stay links.
function(quillmor_install_with built destination)
  list(JOIN ARGN "\" \"" files)
  install(CODE "if(EXISTS \"${built}\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${destination}\" TYPE FILE FILES \"${files}\")
endif()")
endfunction()

# Installs a program where it has been built, with the files that belong
# to it; says so where it has not.
function(quillmor_install_program target)
  if(NOT TARGET ${target})
    install(CODE "message(STATUS \"Skipped: ${target} (not configured here; cmake said why)\")")
    return()
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
  install(CODE "if(NOT EXISTS \"$<TARGET_FILE:${target}>\")
  message(STATUS \"Skipped: ${target} (not built; ${QUILLMOR_BUILD_ALL_HINT})\")
endif()")
endfunction()

quillmor_install_program(quillmor)
quillmor_install_with(${QUILLMOR_MANUAL} ${CMAKE_INSTALL_MANDIR}/man1 ${QUILLMOR_MANUAL})

quillmor_install_program(quillmor-window)
if(TARGET quillmor-window)
  set(window $<TARGET_FILE:quillmor-window>)
  quillmor_install_with(${window} ${CMAKE_INSTALL_MANDIR}/man1 ${QUILLMOR_WINDOW_MANUAL})
  quillmor_install_with(${window} ${CMAKE_INSTALL_DATADIR}/applications
    ${CMAKE_SOURCE_DIR}/packaging/quillmor-window.desktop)
  quillmor_install_with(${window} ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    ${QUILLMOR_ICON_DIR}/scalable/apps/quillmor.svg)
  foreach(size ${QUILLMOR_ICON_SIZES})
    quillmor_install_with(${window} ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      ${QUILLMOR_ICON_DIR}/${size}x${size}/apps/quillmor.png)
  endforeach()
endif()

# The web page: its folder's files and the one-file quillmor.html beside
# it, or none.
if(TARGET quillmor-web)
  # The folder holds the page alone: its script and module are named by
  # their content's hash, and the build removes an earlier build's.
  set(page ${QUILLMOR_WEB_DIR}/index.html)
  install(CODE "if(EXISTS \"${page}\")
  file(GLOB page_files \"${QUILLMOR_WEB_DIR}/*\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/quillmor/web\" TYPE FILE
    FILES \${page_files})
endif()")
  quillmor_install_with(${page} ${CMAKE_INSTALL_DATADIR}/quillmor ${CMAKE_BINARY_DIR}/quillmor.html)
  install(CODE "if(NOT EXISTS \"${page}\")
  message(STATUS \"Skipped: the web page (not built; ${QUILLMOR_BUILD_ALL_HINT})\")
endif()")
else()
  install(CODE "message(STATUS \"Skipped: the web page (not configured here; cmake said why)\")")
endif()

# The drop-in for sshd that serves the reader to the account quillmor (the
# README's "Serving the issue over ssh"); its forced command is the
# installed reader, so it comes with that.
quillmor_install_with($<TARGET_FILE:quillmor> ${CMAKE_INSTALL_DATADIR}/quillmor/sshd_config.d
  ${CMAKE_SOURCE_DIR}/tools/ssh/quillmor.conf)

# The licence as Debian's copyright file, the README and the changelog,
# made with either program.
quillmor_install_with(${QUILLMOR_DOC_DIR}/changelog.gz ${CMAKE_INSTALL_DOCDIR} ${QUILLMOR_DOC_DIR}/copyright
  ${QUILLMOR_DOC_DIR}/README.md.gz ${QUILLMOR_DOC_DIR}/changelog.gz)
