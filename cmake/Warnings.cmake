# Our own code builds warning-free at -Wall -Wextra. The flags go on our own
# source files only: JUCE compiles its module sources into the same targets,
# and its warnings are not ours to fix. JUCE's module folder is also named as a
# system include folder (GCC then ignores the plain -I for it), which keeps
# warnings from JUCE's headers out of our files' output.
function(velmor_warnings target)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE "${source}" OR NOT source MATCHES "^/usr/")
      set_property(SOURCE "${source}" APPEND PROPERTY COMPILE_OPTIONS -Wall -Wextra)
    endif()
  endforeach()
  if(JUCE_MODULES_DIR)
    target_compile_options(${target} PRIVATE -isystem ${JUCE_MODULES_DIR})
  endif()
endfunction()
