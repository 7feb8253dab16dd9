# Checks the built module's PE headers with objdump: it exports the VST3
# entry points, and every DLL it imports is one that Windows itself provides
# (present in the system32 folder of the fresh Wine prefix), i.e. no MinGW
# runtime (libstdc++, libgcc, winpthread) and no zlib/libpng/libjpeg DLLs.
#   cmake -DOBJDUMP=<objdump> -DMODULE=<bundle folder> -DPREFIX=<Wine prefix> -P ModuleCheck.cmake
cmake_minimum_required(VERSION 3.22)
get_filename_component(name "${MODULE}" NAME)
set(binary "${MODULE}/Contents/x86_64-win/${name}")
if(NOT EXISTS "${binary}")
  message(FATAL_ERROR "missing ${binary}")
endif()
execute_process(COMMAND ${OBJDUMP} -p "${binary}" OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "objdump -p failed")
endif()

if(NOT headers MATCHES "file format pei-x86-64" OR NOT headers MATCHES "\n\tDLL\n")
  message(FATAL_ERROR "${binary} is not a 64-bit Windows DLL")
endif()

# Exactly the VST3 entry points (MinGW would export every symbol if none
# were marked for export).
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" export_table "${headers}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_0-9]+" exports "${export_table}")
list(TRANSFORM exports REPLACE ".* " "")
list(SORT exports)
if(NOT exports STREQUAL "ExitDll;GetPluginFactory;InitDll")
  message(FATAL_ERROR "${binary} exports '${exports}', expected ExitDll, GetPluginFactory and InitDll")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
if(NOT imports)
  message(FATAL_ERROR "no imported DLLs found in the objdump output")
endif()
file(GLOB system_dlls RELATIVE "${PREFIX}/drive_c/windows/system32" "${PREFIX}/drive_c/windows/system32/*.dll")
list(TRANSFORM system_dlls TOLOWER)
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST system_dlls)
    message(FATAL_ERROR "${binary} imports ${dll}, which is not a Windows system DLL")
  endif()
endforeach()
list(JOIN imports ", " shown)
file(SIZE "${binary}" size)
message(STATUS "${name}: ${size} bytes; exports ${exports}; imports ${shown}")
