# Runs velmor_win_presets under Wine and checks from the Linux side that the
# preset and the settings file landed in the Wine user's folders:
#   <prefix>/drive_c/users/<user>/Documents/VELMOR/VELMOR Chorus/Presets/<name>.chprs
#   <prefix>/drive_c/users/<user>/AppData/Roaming/VELMOR/VELMOR Chorus/VELMOR Chorus.settings
#   cmake -DWINE=<wine64> -DPREFIX=<Wine prefix> -DPROGRAM=<velmor_win_presets .exe> -P PresetFolderCheck.cmake
cmake_minimum_required(VERSION 3.22)
set(name "Wine Smoke")
file(GLOB users LIST_DIRECTORIES true "${PREFIX}/drive_c/users/*")
list(FILTER users EXCLUDE REGEX "/Public$")
list(LENGTH users count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one Wine user folder, found: ${users}")
endif()
set(documents "${users}/Documents")
if(IS_SYMLINK "${documents}" OR NOT IS_DIRECTORY "${documents}")
  message(FATAL_ERROR "${documents} is not a plain folder inside the prefix")
endif()
set(preset "${documents}/VELMOR/VELMOR Chorus/Presets/${name}.chprs")
set(settings "${users}/AppData/Roaming/VELMOR/VELMOR Chorus/VELMOR Chorus.settings")
file(REMOVE "${preset}" "${settings}")

execute_process(COMMAND ${WINE} ${PROGRAM} "${name}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${PROGRAM} -> ${result}\n${out}${err}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "velmor_win_presets failed")
endif()

foreach(file IN ITEMS "${preset}" "${settings}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "missing ${file}")
  endif()
  message(STATUS "found ${file}")
endforeach()
file(READ "${preset}" text)
if(NOT text MATCHES "^<\\?xml" OR NOT text MATCHES "DryWet")
  message(FATAL_ERROR "${preset} is not a preset file")
endif()
