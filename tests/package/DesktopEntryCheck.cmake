# The menu entry of the packaged Standalone as desktops read it: valid for
# desktop-file-validate (no error, warning or hint), and pointing at what
# the package holds: its Exec at a program in /usr/bin and its Icon at an
# icon of the hicolor theme.
#   cmake -DVALIDATE=<desktop-file-validate> -DROOT=<extracted package> -P DesktopEntryCheck.cmake
cmake_minimum_required(VERSION 3.22)

set(entry "${ROOT}/usr/share/applications/velmor-chorus.desktop")
if(NOT EXISTS "${entry}")
  message(FATAL_ERROR "the package holds no ${entry}")
endif()
execute_process(COMMAND ${VALIDATE} "${entry}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate (${result}):\n${out}${err}")
endif()

file(STRINGS "${entry}" lines)
foreach(key Exec Icon)
  set(found ${lines})
  list(FILTER found INCLUDE REGEX "^${key}=")
  if(NOT found)
    message(FATAL_ERROR "the entry has no ${key}")
  endif()
  string(REGEX REPLACE "^${key}=([^ ]*).*" "\\1" ${key} "${found}")
endforeach()

if(NOT Exec MATCHES "^[^/]+$" OR NOT EXISTS "${ROOT}/usr/bin/${Exec}" OR IS_DIRECTORY "${ROOT}/usr/bin/${Exec}")
  message(FATAL_ERROR "Exec=${Exec} is no program of the package in /usr/bin")
endif()
file(GLOB icons "${ROOT}/usr/share/icons/hicolor/*/apps/${Icon}.svg" "${ROOT}/usr/share/icons/hicolor/*/apps/${Icon}.png")
if(NOT icons)
  message(FATAL_ERROR "Icon=${Icon} has no icon in the package's hicolor theme")
endif()
message(STATUS "Exec=${Exec}, Icon=${Icon}: ${icons}")
