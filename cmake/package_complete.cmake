# Run by CPack after it has installed into its staging folder: a package
# without one of the programs or the page is not made.
foreach(file bin/quillmor bin/quillmor-window share/quillmor/web/quillmor.wasm)
  if(NOT EXISTS "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/${file}")
    message(FATAL_ERROR "the package would lack /usr/${file}: cmake --build --preset release builds everything")
  endif()
endforeach()
