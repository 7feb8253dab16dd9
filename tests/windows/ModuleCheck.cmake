# Checks a built module's PE headers with objdump: it exports the entry
# points of its format (VST3 or CLAP) and nothing else, and every DLL it imports is one that Windows itself provides
# (present in the system32 folder of the fresh Wine prefix), i.e. no MinGW
# runtime (libstdc++, libgcc, winpthread) and no zlib/libpng/libjpeg DLLs.
#   cmake -DOBJDUMP=<objdump> -DMODULE=<VST3 bundle folder or .clap file> -DPREFIX=<Wine prefix> -P ModuleCheck.cmake
cmake_minimum_required(VERSION 3.22)
get_filename_component(name "${MODULE}" NAME)
if(name MATCHES "\\.clap$")
  set(binary "${MODULE}")
  set(expected_exports "clap_entry")
else()
  set(binary "${MODULE}/Contents/x86_64-win/${name}")
  set(expected_exports "ExitDll;GetPluginFactory;InitDll")
endif()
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

# Exactly the format's entry points (MinGW would export every symbol if none
# were marked for export).
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" export_table "${headers}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_0-9]+" exports "${export_table}")
list(TRANSFORM exports REPLACE ".* " "")
list(SORT exports)
if(NOT exports STREQUAL expected_exports)
  message(FATAL_ERROR "${binary} exports '${exports}', expected '${expected_exports}'")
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
