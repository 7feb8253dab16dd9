# The CLAP module: our own entry around the processor's shared code, on the
# CLAP headers Debian's dpf-source installs (used in place, never copied).
find_path(VELMOR_CLAP_INCLUDE_DIR clap/entry.h
  PATHS /usr/share/dpf/distrho/src
  NO_CMAKE_FIND_ROOT_PATH
  DOC "Folder holding clap/entry.h (Debian: dpf-source)")
if(NOT VELMOR_CLAP_INCLUDE_DIR)
  message(FATAL_ERROR "CLAP headers not found: run tools/setup.sh (installs dpf-source).")
endif()

add_library(VelmorChorus_CLAP MODULE
  ${CMAKE_CURRENT_LIST_DIR}/ClapEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClapParameters.cpp)
# As system headers: their warnings are not ours.
target_include_directories(VelmorChorus_CLAP SYSTEM PRIVATE ${VELMOR_CLAP_INCLUDE_DIR})
target_include_directories(VelmorChorus_CLAP PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(VelmorChorus_CLAP PRIVATE VelmorChorus)
# Reverse-domain form of the maker's domain, as CLAP hosts key plug-ins.
string(REGEX REPLACE "^https?://" "" velmor_clap_domain "${PROJECT_HOMEPAGE_URL}")
string(REPLACE "." ";" velmor_clap_parts "${velmor_clap_domain}")
list(REVERSE velmor_clap_parts)
list(JOIN velmor_clap_parts "." velmor_clap_reversed)
set(VELMOR_CLAP_ID "${velmor_clap_reversed}.chorus")
set(VELMOR_CLAP_ID "${VELMOR_CLAP_ID}" PARENT_SCOPE)
target_compile_definitions(VelmorChorus_CLAP PRIVATE
  "VELMOR_CLAP_ID=\"${VELMOR_CLAP_ID}\"" "VELMOR_CLAP_DESCRIPTION=\"${PROJECT_DESCRIPTION}\"")
set_target_properties(VelmorChorus_CLAP PROPERTIES
  PREFIX "" SUFFIX ".clap" OUTPUT_NAME "VELMOR Chorus"
  LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/VelmorChorus_artefacts/$<CONFIG>/CLAP"
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/VelmorChorus_artefacts/$<CONFIG>/CLAP")
if(NOT WIN32)
  # Only clap_entry is exported (on Windows the headers mark it for export,
  # and nothing else is).
  target_link_options(VelmorChorus_CLAP PRIVATE
    -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/exports.map -Wl,--no-undefined)
endif()
velmor_warnings(VelmorChorus_CLAP)
