# The web page's module, quillmor.wasm at the build root: the core, the VGA
# picture, this backend, its entry and the line storage's arena (shared
# with the MS-DOS build, whose heap it is), compiled for wasm32 by the web
# toolchain (cmake/web-toolchain.cmake), linked without a library, and
# given binaryen's Asyncify transform so that the program's blocking waits
# can suspend it. The hosted build makes the page around it
# (console/web/CMakeLists.txt), driving this build with its own tools; the
# web preset builds the module alone.
find_program(QUILLMOR_WASM_OPT NAMES wasm-opt REQUIRED DOC "binaryen's optimiser, for the Asyncify transform")

# The issue's text and the glyph table, made by the tools built for this
# machine.
include(${CMAKE_SOURCE_DIR}/cmake/host_tools.cmake)
quillmor_host_tools(cp437_convert font_table)
include(${CMAKE_SOURCE_DIR}/cmake/issue_text.cmake)
quillmor_convert_issue(cp437_convert)
add_custom_target(issue_text DEPENDS ${QUILLMOR_ISSUE_INC})
add_dependencies(issue_text host_tools)
include(${CMAKE_SOURCE_DIR}/cmake/vga_picture.cmake)
foreach(font ${QUILLMOR_VGA_FONTS})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "the web module needs the VGA font ${font} (console-setup-linux)")
  endif()
endforeach()
# The page shows only the program's texts and the issue: it carries only
# their glyphs.
quillmor_vga_glyphs(font_table ONLY ${QUILLMOR_ISSUE_SOURCE})
add_dependencies(vga_glyphs host_tools)

include(${CMAKE_SOURCE_DIR}/cmake/core_sources.cmake)
set(sources
  ${QUILLMOR_CORE_SOURCES}
  ${QUILLMOR_HOSTED_CORE_SOURCES}
  ${QUILLMOR_VGA_PICTURE_SOURCES}
  console/heap_arena.cpp
  console/web/platform.cpp
  console/web/runtime.cpp
  app/main_web.cpp)
list(TRANSFORM sources PREPEND ${CMAKE_SOURCE_DIR}/)
add_executable(quillmor_module ${sources} ${QUILLMOR_VGA_GLYPHS})
set_target_properties(quillmor_module PROPERTIES OUTPUT_NAME quillmor-linked SUFFIX .wasm)
target_include_directories(quillmor_module PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
# Optimised for size, across the files at the link: the page's folder has
# a budget (48 KB, 20 KB with gzip), and a frame's work stays well under a
# millisecond either way.
target_compile_options(quillmor_module PRIVATE -Oz -flto)
# The runtime's loops must stay loops, not become calls to memcpy.
set_source_files_properties(${CMAKE_SOURCE_DIR}/console/web/runtime.cpp PROPERTIES COMPILE_OPTIONS -fno-builtin)
target_link_options(quillmor_module PRIVATE --strip-all --gc-sections -z stack-size=65536
  --export=__wasm_call_ctors)
add_dependencies(quillmor_module issue_text vga_glyphs)

# The suspending imports, as host.h declares them, are where the transform
# lets the module unwind.
include(${CMAKE_SOURCE_DIR}/cmake/web_imports.cmake)
quillmor_web_imports(imports suspending)
list(TRANSFORM suspending PREPEND env.)
list(JOIN suspending "," asyncify_imports)
set(module ${CMAKE_BINARY_DIR}/quillmor.wasm)
add_custom_command(
  OUTPUT ${module}
  COMMAND ${QUILLMOR_WASM_OPT} $<TARGET_FILE:quillmor_module> --asyncify
    --pass-arg=asyncify-imports@${asyncify_imports} -Oz -o ${module}
  DEPENDS quillmor_module
  COMMENT "Making the module able to suspend at its waits (Asyncify: ${asyncify_imports})"
  VERBATIM)
add_custom_target(quillmor_wasm ALL DEPENDS ${module})
