# The MS-DOS program QUILLMOR.COM: the core sources and this backend compiled
# for real mode (the toolchain file's flags), linked at offset 100h into a
# flat .COM image. Also GLYPHS.COM, the chart of all 256 characters the
# end-to-end tests learn the emulator's font from.

# The issue's text in code page 437, made by the converter built for this
# machine (the toolchain's flags are for the 16-bit target).
find_program(QUILLMOR_LD NAMES ld REQUIRED)
find_program(QUILLMOR_OBJCOPY NAMES objcopy REQUIRED)
set(QUILLMOR_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
include(${CMAKE_SOURCE_DIR}/cmake/host_tools.cmake)
quillmor_host_tools(cp437_convert)
include(${CMAKE_SOURCE_DIR}/cmake/issue_text.cmake)
quillmor_convert_issue(cp437_convert)
add_custom_target(issue_text DEPENDS ${QUILLMOR_ISSUE_INC})
add_dependencies(issue_text host_tools)

include(${CMAKE_SOURCE_DIR}/cmake/core_sources.cmake)
set(QUILLMOR_DOS_SOURCES
  console/heap_arena.cpp
  console/dos/keyboard.cpp
  console/dos/mouse.cpp
  console/dos/process.cpp
  console/dos/screen.cpp
  console/dos/start.cpp
)
# Everything but the main sequence (app/program.cpp), so that a test program
# can run the reader's pieces under a sequence of its own.
set(QUILLMOR_MAIN_SOURCE app/program.cpp)
list(REMOVE_ITEM QUILLMOR_CORE_SOURCES ${QUILLMOR_MAIN_SOURCE})
list(TRANSFORM QUILLMOR_CORE_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE core_paths)
list(TRANSFORM QUILLMOR_DOS_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE dos_paths)
add_library(quillmor_dos_pieces OBJECT ${core_paths} ${dos_paths})
target_include_directories(quillmor_dos_pieces PRIVATE ${CMAKE_SOURCE_DIR} ${QUILLMOR_GENERATED_DIR})
add_dependencies(quillmor_dos_pieces issue_text)

set(QUILLMOR_COM_SCRIPT ${CMAKE_SOURCE_DIR}/console/dos/com.ld)

# quillmor_dos_link(NAME objects...): links the objects with the .COM
# script into NAME.COM at the build root and reports its size.
function(quillmor_dos_link name)
  set(elf ${CMAKE_BINARY_DIR}/${name}.elf)
  set(com ${CMAKE_BINARY_DIR}/${name}.COM)
  add_custom_command(
    OUTPUT ${com}
    COMMAND ${QUILLMOR_LD} -m elf_i386 --no-warn-rwx-segments -T ${QUILLMOR_COM_SCRIPT} --gc-sections -Map=${CMAKE_BINARY_DIR}/${name}.map
            ${ARGN} -o ${elf}
    COMMAND ${QUILLMOR_OBJCOPY} -O binary ${elf} ${com}
    COMMAND ${CMAKE_COMMAND} -DFILE=${com} -P ${CMAKE_SOURCE_DIR}/console/dos/report_size.cmake
    DEPENDS ${ARGN} ${QUILLMOR_COM_SCRIPT}
    COMMAND_EXPAND_LISTS
    COMMENT "Linking ${name}.COM")
  add_custom_target(${name}_com ALL DEPENDS ${com})
endfunction()

# quillmor_dos_com(NAME sources... [PIECES]): a helper program, its sources
# (relative to the calling folder) compiled and linked, followed by the
# reader's pieces where PIECES is given, into NAME.COM.
function(quillmor_dos_com name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PIECES" "" "")
  add_library(${name}_objects OBJECT ${arg_UNPARSED_ARGUMENTS})
  target_include_directories(${name}_objects PRIVATE ${CMAKE_SOURCE_DIR} ${QUILLMOR_GENERATED_DIR})
  set(objects $<TARGET_OBJECTS:${name}_objects>)
  if(arg_PIECES)
    list(APPEND objects $<TARGET_OBJECTS:quillmor_dos_pieces>)
  endif()
  quillmor_dos_link(${name} ${objects})
  add_dependencies(${name}_com ${name}_objects quillmor_dos_pieces)
endfunction()

# The reader: its pieces and its main sequence.
add_library(quillmor_dos_main OBJECT ${CMAKE_SOURCE_DIR}/${QUILLMOR_MAIN_SOURCE})
target_include_directories(quillmor_dos_main PRIVATE ${CMAKE_SOURCE_DIR} ${QUILLMOR_GENERATED_DIR})
quillmor_dos_link(QUILLMOR $<TARGET_OBJECTS:quillmor_dos_pieces> $<TARGET_OBJECTS:quillmor_dos_main>)
add_dependencies(QUILLMOR_com quillmor_dos_pieces quillmor_dos_main)

# The key flags' thirteen comparisons stay a chain of compares, as the
# keyboard handler runs them, rather than a table lookup.
set_source_files_properties(${CMAKE_SOURCE_DIR}/console/key_flags.cpp PROPERTIES COMPILE_OPTIONS -fno-jump-tables)

# The helpers the end-to-end tests and the benchmarks run in DOSBox, where
# they are built.
if(QUILLMOR_BUILD_TESTS)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/dos ${CMAKE_BINARY_DIR}/tests/dos)
endif()
if(QUILLMOR_BUILD_BENCH)
  add_subdirectory(${CMAKE_SOURCE_DIR}/bench/dos ${CMAKE_BINARY_DIR}/bench/dos)
endif()
