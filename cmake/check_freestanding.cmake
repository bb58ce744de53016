# Compiles every core source as the MS-DOS build does (16-bit code,
# freestanding, no exceptions or RTTI), once for the DOS cell store and once
# for the hosted one; any error fails the check.
foreach(variant "-DQUILLMOR_DOS" "-DQUILLMOR_HOSTED_CHECK")
  foreach(source IN LISTS SOURCES)
    execute_process(
      COMMAND ${COMPILER} -std=c++20 -m16 -ffreestanding -fno-exceptions -fno-rtti -fno-pic
              -nostdlib -Os -Wall -Wextra -Werror ${variant}
              -I${SOURCE_DIR} -I${GENERATED_DIR} -c ${SOURCE_DIR}/${source} -o /dev/null
      RESULT_VARIABLE rc
      ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${source} (${variant}) does not compile freestanding:\n${err}")
    endif()
  endforeach()
endforeach()
message(STATUS "all core sources compile freestanding for a 16-bit target")
