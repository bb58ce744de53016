# What every build that shows the VGA picture shares, the hosted window's
# and the web module's: the PC screen fonts its glyphs come from, the rule
# that makes the glyph table from them, and its freestanding sources.

# The glyphs come from the Linux console's VGA fonts (Debian's
# console-setup-linux): the first that has a character gives its glyph.
set(QUILLMOR_VGA_FONTS
  /usr/share/consolefonts/FullGreek-VGA16.psf.gz
  /usr/share/consolefonts/Lat15-VGA16.psf.gz
  CACHE STRING "PC screen fonts (8x16, with Unicode tables) the picture's glyphs are taken from, in order")

# The picture's freestanding pieces (as paths from the source root), which
# the web module compiles too.
set(QUILLMOR_VGA_PICTURE_SOURCES
  console/vga/screen_picture.cpp
  console/vga/text_cursor.cpp
  console/vga/text_picture.cpp
  console/vga/viewport.cpp)

# The glyph table, generated/vga_glyphs.cpp in the build folder.
set(QUILLMOR_VGA_GLYPHS ${CMAKE_BINARY_DIR}/generated/vga_glyphs.cpp)

# quillmor_vga_glyphs(FONT_TABLE [ONLY TEXT]): makes the glyph table from
# the fonts at build time with FONT_TABLE (tools/font_table, a target or an
# imported program), and the target vga_glyphs that does. With ONLY, the
# table holds only the glyphs of printable ASCII and of the characters of
# TEXT (the issue's UTF-8 source), the others blank.
function(quillmor_vga_glyphs font_table)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ONLY" "")
  set(only "")
  if(arg_ONLY)
    set(only --only ${arg_ONLY})
  endif()
  add_custom_command(
    OUTPUT ${QUILLMOR_VGA_GLYPHS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND ${font_table} ${QUILLMOR_VGA_GLYPHS} ${only} ${QUILLMOR_VGA_FONTS}
    DEPENDS ${font_table} ${QUILLMOR_VGA_FONTS} ${arg_ONLY}
    COMMENT "Making the VGA glyph table from the console fonts"
    VERBATIM)
  add_custom_target(vga_glyphs DEPENDS ${QUILLMOR_VGA_GLYPHS})
endfunction()
