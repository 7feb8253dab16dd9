# Creates the private Wine prefix of the Windows tests when it does not exist.
# Wine links the user's Documents, Desktop, Music... folders to the Unix home
# folder; here they become plain folders inside the prefix, so that presets
# and settings written by the tests never reach the real home folder.
#   cmake -DPREFIX=<prefix folder> -DWINE=<cmake/windows/wine-run.sh> -P WinePrefix.cmake
cmake_minimum_required(VERSION 3.22)

if(NOT EXISTS "${PREFIX}/system.reg")
  message(STATUS "Creating the Wine prefix ${PREFIX}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${PREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
            ${WINE} wineboot --init
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "wineboot --init failed (${result})")
  endif()
endif()

file(GLOB users LIST_DIRECTORIES true "${PREFIX}/drive_c/users/*")
set(user_folders "")
foreach(user IN LISTS users)
  file(GLOB entries LIST_DIRECTORIES true "${user}/*")
  foreach(entry IN LISTS entries)
    if(IS_SYMLINK "${entry}")
      file(REMOVE "${entry}")
      file(MAKE_DIRECTORY "${entry}")
    endif()
  endforeach()
  if(EXISTS "${user}/AppData")
    list(APPEND user_folders "${user}")
  endif()
endforeach()
if(NOT user_folders)
  message(FATAL_ERROR "No user folder in the Wine prefix ${PREFIX}")
endif()
message(STATUS "Wine user folder: ${user_folders}")
