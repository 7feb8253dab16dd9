# Builds the .deb with CPack and checks it the way dpkg and a user see it:
# its control fields, that it holds the two bundles and the CLAP module, the Standalone with its
# menu entry, icon and manual page, and its documents, nothing else; and,
# extracted into a temporary root, that the libraries and the program are
# stripped and find every library they link, that the copyright carries the
# typeface's licence as it came with the fonts, and that the changelog's
# latest entry is this version. The host, lintian, menu entry and Standalone
# tests then take the package from there (tests/CMakeLists.txt).
#   cmake -DCPACK=<cpack> -DBUILD=<build folder> -DROOT=<extract here> -DVERSION=<x.y.z>
#         -DOFL=<the fonts' licence> -P DebCheck.cmake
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
# Found by dpkg-shlibdeps in the libraries and the program (ALSA for the
# Standalone's audio), and the X11 libraries JUCE opens at run time.
foreach(package IN ITEMS libc6 libstdc\\+\\+6 libgcc-s1 libfreetype6 libpng16-16 libjpeg62-turbo zlib1g libasound2
                         libx11-6 libxext6 libxinerama1 libxrandr2 libxcursor1 libxrender1)
  if(NOT depends MATCHES "[ ,]${package}( |,|$)")
    message(FATAL_ERROR "Depends lacks ${package}:${depends}")
  endif()
endforeach()

# Contents: the two bundles, the CLAP module, the Standalone with what puts it into the menus,
# and the documents; nothing else.
run(dpkg-deb --contents "${deb}")
message(STATUS "${out}")
string(REGEX MATCHALL "\\./[^\n]*" entries "${out}")
set(folders "usr|usr/bin|usr/lib|usr/lib/vst3|usr/lib/lv2|usr/lib/clap|usr/lib/clap/VELMOR|usr/share|usr/share/doc|usr/share/applications|usr/share/icons|usr/share/icons/hicolor|usr/share/icons/hicolor/scalable|usr/share/icons/hicolor/scalable/apps|usr/share/man|usr/share/man/man1")
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^\\./((${folders})/?|usr/lib/vst3/VELMOR Chorus\\.vst3/.*|usr/lib/lv2/VELMOR Chorus\\.lv2/.*|usr/share/doc/velmor-chorus/.*)$")
    if(NOT entry MATCHES "^\\./usr/(lib/clap/VELMOR/VELMOR Chorus\\.clap|bin/velmor-chorus|share/applications/velmor-chorus\\.desktop|share/icons/hicolor/scalable/apps/velmor-chorus\\.svg|share/man/man1/velmor-chorus\\.1\\.gz)$")
      message(FATAL_ERROR "unexpected entry in the package: ${entry}")
    endif()
  endif()
endforeach()
set(vst3_library "usr/lib/vst3/VELMOR Chorus.vst3/Contents/x86_64-linux/VELMOR Chorus.so")
set(lv2_library "usr/lib/lv2/VELMOR Chorus.lv2/VELMOR Chorus.so")
set(program "usr/bin/velmor-chorus")
set(copyright "usr/share/doc/velmor-chorus/copyright")
set(changelog "usr/share/doc/velmor-chorus/changelog.gz")
set(clap_module "usr/lib/clap/VELMOR/VELMOR Chorus.clap")
foreach(path IN ITEMS "${vst3_library}" "${lv2_library}" "${clap_module}" "usr/lib/lv2/VELMOR Chorus.lv2/manifest.ttl"
                      "usr/lib/lv2/VELMOR Chorus.lv2/chorus.ttl" "usr/lib/lv2/VELMOR Chorus.lv2/presets.ttl"
                      "${program}" "usr/share/applications/velmor-chorus.desktop"
                      "usr/share/icons/hicolor/scalable/apps/velmor-chorus.svg" "usr/share/man/man1/velmor-chorus.1.gz"
                      "${copyright}" "${changelog}")
  string(FIND "${out}" "./${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks /${path}")
  endif()
endforeach()

file(REMOVE_RECURSE "${ROOT}")
file(MAKE_DIRECTORY "${ROOT}")
run(dpkg-deb --extract "${deb}" "${ROOT}")
foreach(library IN ITEMS "${vst3_library}" "${lv2_library}" "${clap_module}" "${program}")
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

# The typeface's licence, every line of it as the fonts brought it: its
# first line is the Copyright field of the font's paragraph, the others are
# the licence's paragraph, each line indented by one space. (Semicolons would
# split CMake's lists: both texts have them turned into commas.)
set(missing 0)
file(READ "${ROOT}/${copyright}" text)
file(READ "${OFL}" licence)
string(REPLACE ";" "," text "${text}")
string(REPLACE ";" "," licence "${licence}")
string(REPLACE "\r" "" licence "${licence}")
string(REPLACE "\n" ";" licence_lines "${licence}")
list(POP_FRONT licence_lines first)
string(REGEX REPLACE "^Copyright +(\\([cC]\\) +)?" "" first "${first}")
string(FIND "${text}" "\nCopyright: ${first}\n" at)
if(at EQUAL -1)
  message(SEND_ERROR "/${copyright} has no 'Copyright: ${first}'")
  set(missing 1)
endif()
foreach(line IN LISTS licence_lines)
  string(STRIP "${line}" line)
  if(NOT line STREQUAL "")
    string(FIND "${text}" "\n ${line}\n" at)
    if(at EQUAL -1)
      message(SEND_ERROR "/${copyright} lacks the font licence's line '${line}'")
      set(missing 1)
    endif()
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "/${copyright} does not carry ${OFL}")
endif()

# The changelog's latest entry names the version the package carries.
run(gzip --decompress --stdout "${ROOT}/${changelog}")
file(WRITE "${ROOT}.changelog" "${out}")
run(dpkg-parsechangelog --file "${ROOT}.changelog" --show-field Version)
string(STRIP "${out}" latest)
if(NOT latest STREQUAL VERSION)
  message(FATAL_ERROR "the changelog's latest entry is ${latest}, the package ${VERSION}")
endif()
