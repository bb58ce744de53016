# The issue's text, turned from UTF-8 into code page 437 at build time, for
# every build: quillmor_convert_issue(CONVERTER DEPENDS...) writes
# generated/issue_text.inc in the build folder with CONVERTER (a target or
# a program's path), rerun when the source or any of DEPENDS changes.
set(QUILLMOR_ISSUE_SOURCE ${CMAKE_SOURCE_DIR}/document/issue.txt CACHE FILEPATH "The issue's UTF-8 source text")
set(QUILLMOR_ISSUE_INC ${CMAKE_BINARY_DIR}/generated/issue_text.inc)

function(quillmor_convert_issue converter)
  add_custom_command(
    OUTPUT ${QUILLMOR_ISSUE_INC}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND ${converter} ${QUILLMOR_ISSUE_SOURCE} ${QUILLMOR_ISSUE_INC}
    DEPENDS ${converter} ${QUILLMOR_ISSUE_SOURCE} ${ARGN}
    COMMENT "Converting the issue's text to code page 437")
endfunction()
