# Builds the .deb with CPack and checks it the way dpkg and a user see it:
# its control fields, that it holds the two bundles and nothing else, and,
# extracted into a temporary root, that their libraries are stripped and
# find every library they link. The host tests then load the bundles from
# that root (tests/CMakeLists.txt).
#   cmake -DCPACK=<cpack> -DBUILD=<build folder> -DROOT=<extract here> -DVERSION=<x.y.z> -P DebCheck.cmake
cmake_minimum_required(VERSION 3.22)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}):\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

set(deb "${BUILD}/package/velmor-chorus_${VERSION}_amd64.deb")
file(REMOVE "${deb}")
run(${CPACK} -G DEB --config "${BUILD}/CPackConfig.cmake" -B "${BUILD}/package")
if(NOT EXISTS "${deb}")
  message(FATAL_ERROR "cpack made no ${deb}")
endif()
file(SIZE "${deb}" size)
message(STATUS "${deb}: ${size} bytes")

# Control fields.
run(dpkg-deb --info "${deb}")
message(STATUS "${out}")
foreach(field IN ITEMS "Package: velmor-chorus" "Version: ${VERSION}" "Architecture: amd64" "Section: sound"
                       "Homepage: https://velmor.audio" "Description: VELMOR Chorus")
  string(FIND "${out}" " ${field}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the control fields lack '${field}'")
  endif()
endforeach()
string(REGEX MATCH " Depends: [^\n]*" depends "${out}")
# Found by dpkg-shlibdeps in the libraries, and the X11 libraries JUCE
# opens at run time.
foreach(package IN ITEMS libc6 libstdc\\+\\+6 libgcc-s1 libfreetype6 libpng16-16 libjpeg62-turbo zlib1g
                         libx11-6 libxext6 libxinerama1 libxrandr2 libxcursor1 libxrender1)
  if(NOT depends MATCHES "[ ,]${package}( |,|$)")
    message(FATAL_ERROR "Depends lacks ${package}:${depends}")
  endif()
endforeach()

# Contents: the two bundles and the font licence, nothing else.
run(dpkg-deb --contents "${deb}")
message(STATUS "${out}")
string(REGEX MATCHALL "\\./[^\n]*" entries "${out}")
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^\\./(usr/?|usr/lib/?|usr/share/?|usr/share/doc/?|usr/lib/vst3/?|usr/lib/lv2/?|usr/lib/vst3/VELMOR Chorus\\.vst3/.*|usr/lib/lv2/VELMOR Chorus\\.lv2/.*|usr/share/doc/velmor-chorus/.*)$")
    message(FATAL_ERROR "unexpected entry in the package: ${entry}")
  endif()
endforeach()
set(vst3_library "usr/lib/vst3/VELMOR Chorus.vst3/Contents/x86_64-linux/VELMOR Chorus.so")
set(lv2_library "usr/lib/lv2/VELMOR Chorus.lv2/VELMOR Chorus.so")
foreach(path IN ITEMS "${vst3_library}" "${lv2_library}" "usr/lib/lv2/VELMOR Chorus.lv2/manifest.ttl"
                      "usr/lib/lv2/VELMOR Chorus.lv2/chorus.ttl" "usr/lib/lv2/VELMOR Chorus.lv2/presets.ttl" "usr/share/doc/velmor-chorus/Oswald-OFL.txt")
  string(FIND "${out}" "./${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks /${path}")
  endif()
endforeach()

file(REMOVE_RECURSE "${ROOT}")
file(MAKE_DIRECTORY "${ROOT}")
run(dpkg-deb --extract "${deb}" "${ROOT}")
foreach(library IN ITEMS "${vst3_library}" "${lv2_library}")
  run(readelf --section-headers --wide "${ROOT}/${library}")
  if(out MATCHES "\\.symtab|\\.debug_")
    message(FATAL_ERROR "/${library} is not stripped")
  endif()
  run(ldd "${ROOT}/${library}")
  if(out MATCHES "not found")
    message(FATAL_ERROR "/${library} misses libraries:\n${out}")
  endif()
  file(SIZE "${ROOT}/${library}" size)
  message(STATUS "/${library}: ${size} bytes, links:\n${out}")
endforeach()
