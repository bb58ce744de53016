# Run by CPack after it has installed into its staging folder and before
# it packs it: a package without one of the programs or the page is not
# made; the programs are stripped as Debian strips them, and the package
# gets lintian's overrides (Debian's own, so not in `cmake --install`).
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr")
foreach(file bin/quillmor bin/quillmor-window share/quillmor/web/index.html share/quillmor/quillmor.html)
  if(NOT EXISTS "${root}/${file}")
    message(FATAL_ERROR "the package would lack /usr/${file}: cmake --build --preset release builds everything")
  endif()
endforeach()

foreach(program quillmor quillmor-window)
  execute_process(
    COMMAND ${CPACK_QUILLMOR_STRIP} --remove-section=.comment --remove-section=.note --strip-unneeded
      "${root}/bin/${program}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# With the modes the rest of the package has, whatever the umask.
set(overrides "${root}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(CHMOD "${root}/share/lintian" "${overrides}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(COPY_FILE "${CPACK_QUILLMOR_LINTIAN_OVERRIDES}" "${overrides}/quillmor")
file(CHMOD "${overrides}/quillmor" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
