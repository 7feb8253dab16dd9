# The Windows installer under Wine, as a user or a deployment tool runs it:
#  1. a silent install (/S) puts the bundle into Common Files\VST3, the
#     uninstaller under Program Files, and an Add/Remove Programs entry with
#     maker, product and version;
#  2. the smoke host loads the installed bundle from there and runs audio;
#  3. the plug-in's preset manager saves a user preset and its settings;
#  4. a silent uninstall removes the bundle, the uninstaller and the entry,
#     and leaves that preset and those settings where they are.
#   cmake -DWINE=<wine-run.sh> -DWINESERVER=<wineserver> -DPREFIX=<Wine prefix> -DINSTALLER=<setup.exe>
#         -DSMOKE=<velmor_win_smoke.exe> -DPRESETS=<velmor_win_presets.exe> -P InstallerCheck.cmake
cmake_minimum_required(VERSION 3.22)

function(wine what)
  execute_process(COMMAND ${WINE} ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message(STATUS "${what}: exit ${result}\n${out}")
  set(result ${result} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expect condition message)
  if(NOT ${condition})
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

set(key "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VELMOR Chorus")
set(common "${PREFIX}/drive_c/Program Files/Common Files/VST3")
set(bundle "${common}/VELMOR Chorus.vst3")
set(module "${bundle}/Contents/x86_64-win/VELMOR Chorus.vst3")
set(uninstaller "${PREFIX}/drive_c/Program Files/VELMOR/VELMOR Chorus/Uninstall.exe")
file(GLOB users LIST_DIRECTORIES true "${PREFIX}/drive_c/users/*")
list(FILTER users EXCLUDE REGEX "/Public$")
set(preset "${users}/Documents/VELMOR/VELMOR Chorus/Presets/Kept Through Uninstall.chprs")
set(settings "${users}/AppData/Roaming/VELMOR/VELMOR Chorus/VELMOR Chorus.settings")

# Start from a machine without the plug-in.
file(REMOVE_RECURSE "${bundle}" "${PREFIX}/drive_c/Program Files/VELMOR")
file(REMOVE "${preset}")

file(SIZE "${INSTALLER}" size)
message(STATUS "installer: ${INSTALLER} (${size} bytes)")
wine("silent install" "${INSTALLER}" /S)
expect("result EQUAL 0" "the silent install failed")
expect("EXISTS \"${module}\"" "no module at ${module}")
expect("EXISTS \"${uninstaller}\"" "no uninstaller at ${uninstaller}")
file(SHA256 "${module}" installed_sum)
file(SHA256 "${MODULE}" built_sum)
expect("installed_sum STREQUAL built_sum" "the installed module differs from the built one")

wine("uninstall entry" reg query "${key}" /reg:64)
expect("result EQUAL 0" "no uninstall entry ${key}")
foreach(line IN ITEMS "DisplayName[ \t]+REG_SZ[ \t]+VELMOR Chorus" "DisplayVersion[ \t]+REG_SZ[ \t]+1\\.4\\.5"
                      "Publisher[ \t]+REG_SZ[ \t]+VELMOR" "UninstallString[ \t]+REG_SZ[ \t]+\"C:\\\\Program Files\\\\VELMOR\\\\VELMOR Chorus\\\\Uninstall\\.exe\"")
  expect("out MATCHES \"${line}\"" "the uninstall entry lacks ${line}")
endforeach()

# The installed bundle, loaded by its Windows path as a DAW finds it.
foreach(part factory process state)
  wine("smoke host, ${part}" ${SMOKE} "C:/Program Files/Common Files/VST3/VELMOR Chorus.vst3" ${part})
  expect("result EQUAL 0" "the installed bundle failed the smoke host's ${part} checks")
endforeach()

wine("user preset" ${PRESETS} "Kept Through Uninstall")
expect("result EQUAL 0" "saving a user preset failed")
expect("EXISTS \"${preset}\"" "no user preset at ${preset}")
expect("EXISTS \"${settings}\"" "no settings at ${settings}")
file(SHA256 "${preset}" preset_sum)
file(SHA256 "${settings}" settings_sum)

# The uninstaller copies itself away and returns at once: wait for Wine's
# processes of this prefix to end.
wine("silent uninstall" "${uninstaller}" /S)
expect("result EQUAL 0" "the silent uninstall failed")
execute_process(COMMAND ${WINESERVER} -w TIMEOUT 120)

foreach(gone IN ITEMS "${module}" "${bundle}" "${uninstaller}" "${PREFIX}/drive_c/Program Files/VELMOR")
  expect("NOT EXISTS \"${gone}\"" "still there after the uninstall: ${gone}")
endforeach()
expect("IS_DIRECTORY \"${common}\"" "the uninstall removed the shared VST3 folder")
wine("uninstall entry after uninstall" reg query "${key}" /reg:64)
expect("NOT result EQUAL 0" "the uninstall entry is still there")

file(SHA256 "${preset}" preset_after)
file(SHA256 "${settings}" settings_after)
expect("preset_after STREQUAL preset_sum" "the uninstall touched the user preset ${preset}")
expect("settings_after STREQUAL settings_sum" "the uninstall touched the settings ${settings}")
file(REMOVE "${preset}")
