# Compiles every core source as the MS-DOS build does (its flags, from
# dos_flags.cmake), once with the MS-DOS cell store and once with the hosted
# one that the other builds compile; any error fails the check.
#
# Usage: cmake -DCOMPILER=... -DSOURCE_DIR=... -DGENERATED_DIR=...
#        -DSOURCES=a.cpp;b.cpp -P check_freestanding.cmake
include(${CMAKE_CURRENT_LIST_DIR}/dos_flags.cmake)
foreach(cell_store "MS-DOS" "hosted")
  set(defines "")
  if(cell_store STREQUAL "MS-DOS")
    set(defines ${QUILLMOR_DOS_DEFINE})
  endif()
  foreach(source IN LISTS SOURCES)
    execute_process(
      COMMAND ${COMPILER} -std=c++20 ${QUILLMOR_DOS_CODE_FLAGS} ${QUILLMOR_DOS_OPTIMISE} -Wall -Wextra -Werror
              ${defines} -I${SOURCE_DIR} -I${GENERATED_DIR} -c ${SOURCE_DIR}/${source} -o /dev/null
      RESULT_VARIABLE rc
      ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${source} (with the ${cell_store} cell store) does not compile freestanding:\n${err}")
    endif()
  endforeach()
endforeach()
message(STATUS "all core sources compile freestanding for a 16-bit target")
