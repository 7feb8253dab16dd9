# The Windows installer under Wine, as a user or a deployment tool runs it:
#  1. a silent install (/S) puts the bundle into Common Files\VST3, the
#     CLAP module into Common Files\CLAP, the uninstaller under Program
#     Files, and an Add/Remove Programs entry with maker, product and version;
#  2. the smoke hosts load the installed VST3 and CLAP from there and run audio;
#  3. the plug-in's preset manager saves a user preset and its settings;
#  4. a silent uninstall removes both modules, the uninstaller and the entry,
#     and leaves that preset and those settings where they are.
#   cmake -DWINE=<wine-run.sh> -DWINESERVER=<wineserver> -DPREFIX=<Wine prefix> -DINSTALLER=<setup.exe>
#         -DMODULE=<built .vst3 binary> -DCLAP=<built .clap> -DSMOKE=<velmor_win_smoke.exe>
#         -DCLAP_SMOKE=<velmor_win_clap.exe> -DPRESETS=<velmor_win_presets.exe> -P InstallerCheck.cmake
cmake_minimum_required(VERSION 3.22)

function(wine what)
  execute_process(COMMAND ${WINE} ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message(STATUS "${what}: exit ${result}\n${out}")
  set(result ${result} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

macro(check_exit what)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed")
  endif()
endmacro()

function(check_files present)
  foreach(file IN LISTS ARGN)
    if(present AND NOT EXISTS "${file}")
      message(FATAL_ERROR "missing: ${file}")
    elseif(NOT present AND EXISTS "${file}")
      message(FATAL_ERROR "still there after the uninstall: ${file}")
    endif()
  endforeach()
endfunction()

function(check_same before after what)
  file(SHA256 "${after}" sum)
  if(NOT sum STREQUAL before)
    message(FATAL_ERROR "${what}")
  endif()
endfunction()

set(key "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VELMOR Chorus")
set(common "${PREFIX}/drive_c/Program Files/Common Files/VST3")
set(bundle "${common}/VELMOR Chorus.vst3")
set(module "${bundle}/Contents/x86_64-win/VELMOR Chorus.vst3")
set(clap_folder "${PREFIX}/drive_c/Program Files/Common Files/CLAP")
set(clap "${clap_folder}/VELMOR Chorus.clap")
set(uninstaller "${PREFIX}/drive_c/Program Files/VELMOR/VELMOR Chorus/Uninstall.exe")
file(GLOB users LIST_DIRECTORIES true "${PREFIX}/drive_c/users/*")
list(FILTER users EXCLUDE REGEX "/Public$")
set(preset "${users}/Documents/VELMOR/VELMOR Chorus/Presets/Kept Through Uninstall.chprs")
set(settings "${users}/AppData/Roaming/VELMOR/VELMOR Chorus/VELMOR Chorus.settings")

# Start from a machine without the plug-in.
file(REMOVE_RECURSE "${bundle}" "${clap}" "${PREFIX}/drive_c/Program Files/VELMOR")
file(REMOVE "${preset}")

file(SIZE "${INSTALLER}" size)
message(STATUS "installer: ${INSTALLER} (${size} bytes)")
wine("silent install" "${INSTALLER}" /S)
check_exit("the silent install")
check_files(TRUE "${module}" "${clap}" "${uninstaller}")
file(SHA256 "${MODULE}" built_sum)
check_same(${built_sum} "${module}" "the installed module differs from the built one")
file(SHA256 "${CLAP}" built_sum)
check_same(${built_sum} "${clap}" "the installed CLAP module differs from the built one")

wine("uninstall entry" reg query "${key}" /reg:64)
check_exit("reading the uninstall entry ${key}")
foreach(line IN ITEMS "DisplayName[ \t]+REG_SZ[ \t]+VELMOR Chorus" "DisplayVersion[ \t]+REG_SZ[ \t]+1\\.4\\.5"
                      "Publisher[ \t]+REG_SZ[ \t]+VELMOR" "UninstallString[ \t]+REG_SZ[ \t]+\"C:\\\\Program Files\\\\VELMOR\\\\VELMOR Chorus\\\\Uninstall\\.exe\"")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "the uninstall entry lacks ${line}")
  endif()
endforeach()

# The installed bundle, loaded by its Windows path as a DAW finds it.
foreach(part factory process state)
  wine("smoke host, ${part}" ${SMOKE} "C:/Program Files/Common Files/VST3/VELMOR Chorus.vst3" ${part})
  check_exit("the smoke host's ${part} checks of the installed bundle")
endforeach()

wine("CLAP smoke host" ${CLAP_SMOKE} "C:\\Program Files\\Common Files\\CLAP\\VELMOR Chorus.clap" plugin)
check_exit("the CLAP smoke host's checks of the installed module")

wine("user preset" ${PRESETS} "Kept Through Uninstall")
check_exit("saving a user preset")
check_files(TRUE "${preset}" "${settings}")
file(SHA256 "${preset}" preset_sum)
file(SHA256 "${settings}" settings_sum)

# The uninstaller copies itself away and returns at once: wait for Wine's
# processes of this prefix to end.
wine("silent uninstall" "${uninstaller}" /S)
check_exit("the silent uninstall")
execute_process(COMMAND ${WINESERVER} -w TIMEOUT 120)

check_files(FALSE "${module}" "${bundle}" "${clap}" "${uninstaller}" "${PREFIX}/drive_c/Program Files/VELMOR")
if(NOT IS_DIRECTORY "${common}")
  message(FATAL_ERROR "the uninstall removed the shared VST3 folder")
endif()
wine("uninstall entry after uninstall" reg query "${key}" /reg:64)
if(result EQUAL 0)
  message(FATAL_ERROR "the uninstall entry is still there")
endif()

check_files(TRUE "${preset}" "${settings}")
check_same(${preset_sum} "${preset}" "the uninstall touched the user preset ${preset}")
check_same(${settings_sum} "${settings}" "the uninstall touched the settings ${settings}")
file(REMOVE "${preset}")
