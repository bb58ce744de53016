# The module's imports from the page's script, as console/web/host.h
# declares them, for the Asyncify transform and the test that holds the
# script to them: quillmor_web_imports(ALL SUSPENDING) sets ALL to every
# import's name and SUSPENDING to those declared with
# QUILLMOR_SUSPENDING_IMPORT, the waits the script suspends the module in.
# A change to host.h configures the build again.
function(quillmor_web_imports all_var suspending_var)
  set(header ${CMAKE_SOURCE_DIR}/console/web/host.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(STRINGS ${header} declarations REGEX "^QUILLMOR_(SUSPENDING_)?IMPORT\\(")
  set(all "")
  set(suspending "")
  foreach(line IN LISTS declarations)
    if(NOT line MATCHES "^QUILLMOR_(SUSPENDING_)?IMPORT\\(([a-z_0-9]+)\\)")
      message(FATAL_ERROR "console/web/host.h: an import this build cannot read: ${line}")
    endif()
    list(APPEND all ${CMAKE_MATCH_2})
    if(CMAKE_MATCH_1)
      list(APPEND suspending ${CMAKE_MATCH_2})
    endif()
  endforeach()
  if(NOT suspending)
    message(FATAL_ERROR "console/web/host.h declares no QUILLMOR_SUSPENDING_IMPORT: the module could never wait")
  endif()
  set(${all_var} ${all} PARENT_SCOPE)
  set(${suspending_var} ${suspending} PARENT_SCOPE)
endfunction()
