# What `cmake --install` puts where, and the Debian package made from the
# same rules (`cmake --build --preset release --target package`).
#
# Each program and the web page is installed when it has been built, so a
# tree left by `./run.sh` (the terminal program only) installs; each one
# left out is named, with the command that builds everything.
include(GNUInstallDirs)

set(QUILLMOR_BUILD_ALL_HINT "cmake --build --preset release builds everything")

# The manual page, compressed as Debian keeps manual pages; it serves both
# programs. Made with the terminal program, so whatever builds that builds it.
find_program(QUILLMOR_GZIP gzip REQUIRED)
set(QUILLMOR_MANUAL ${CMAKE_BINARY_DIR}/man/quillmor.1.gz)
set(QUILLMOR_WINDOW_MANUAL ${CMAKE_BINARY_DIR}/man/quillmor-window.1.gz)
add_custom_command(
  OUTPUT ${QUILLMOR_MANUAL} ${QUILLMOR_WINDOW_MANUAL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${QUILLMOR_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/docs/quillmor.1 > ${QUILLMOR_MANUAL}
  COMMAND ${CMAKE_COMMAND} -E create_symlink quillmor.1.gz ${QUILLMOR_WINDOW_MANUAL}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/quillmor.1
  COMMENT "Compressing the manual page")
add_custom_target(quillmor_manual ALL DEPENDS ${QUILLMOR_MANUAL} ${QUILLMOR_WINDOW_MANUAL})
add_dependencies(quillmor quillmor_manual)

# Installs a program where it has been built; says so where it has not.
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
quillmor_install_program(quillmor-window)
# The second page is a link to the first, and installed as a link.
install(FILES ${QUILLMOR_MANUAL} ${QUILLMOR_WINDOW_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The web page: its folder's files and the one-file quillmor.html beside
# it, or none.
if(TARGET quillmor-web)
  set(page ${QUILLMOR_WEB_DIR}/index.html ${QUILLMOR_WEB_DIR}/quillmor.js ${QUILLMOR_WEB_DIR}/quillmor.wasm
    ${QUILLMOR_WEB_DIR}/sw.js ${QUILLMOR_WEB_DIR}/quillmor.webmanifest ${QUILLMOR_WEB_DIR}/icon.svg)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmor/web OPTIONAL)
  install(FILES ${CMAKE_BINARY_DIR}/quillmor.html DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmor OPTIONAL)
  install(CODE "if(NOT EXISTS \"${QUILLMOR_WEB_DIR}/quillmor.wasm\")
  message(STATUS \"Skipped: the web page (not built; ${QUILLMOR_BUILD_ALL_HINT})\")
endif()")
else()
  install(CODE "message(STATUS \"Skipped: the web page (not configured here; cmake said why)\")")
endif()

# The drop-in for sshd that serves the reader to the account quillmor (the
# README's "Serving the issue over ssh"); its forced command is the
# installed reader.
install(FILES ${CMAKE_SOURCE_DIR}/tools/ssh/quillmor.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmor/sshd_config.d)

install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The licence again under the name Debian gives it.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
