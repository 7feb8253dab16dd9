# lv2info (lilv-utils), run as a user runs it with the bundle's folder as the
# only LV2 path: it must find the plug-in under its URI, in that bundle, with
# its name and maker, stereo audio in and out, and the atom ports through
# which hosts set its parameters.
#   cmake -DLV2INFO=<lv2info> -DBUNDLE=<bundle folder> -DURI=<plug-in URI> -P Lv2InfoCheck.cmake
cmake_minimum_required(VERSION 3.22)

get_filename_component(folder "${BUNDLE}" DIRECTORY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "LV2_PATH=${folder}" ${LV2INFO} ${URI}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}${err}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lv2info ${URI} failed (${result})")
endif()

get_filename_component(name "${BUNDLE}" NAME)
string(REPLACE " " "%20" escaped "${name}")
foreach(pattern IN ITEMS "^${URI}\n" "\n\tName: +VELMOR Chorus\n" "\n\tAuthor: +VELMOR\n"
                         "\n\tAuthor Homepage: +https://velmor.audio\n" "\n\tBundle: +file://[^\n]*/${escaped}/\n")
  if(NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "lv2info shows no match for '${pattern}'")
  endif()
endforeach()

# Ports, one "Port N:" block each: count the kinds.
string(REGEX MATCHALL "Port [0-9]+:\n\t\tType: +[^\n]+\n\t\t +[^\n]+" ports "${out}")
set(audio_in 0)
set(audio_out 0)
set(atom_in 0)
foreach(port IN LISTS ports)
  if(port MATCHES "InputPort" AND port MATCHES "AudioPort")
    math(EXPR audio_in "${audio_in} + 1")
  elseif(port MATCHES "OutputPort" AND port MATCHES "AudioPort")
    math(EXPR audio_out "${audio_out} + 1")
  elseif(port MATCHES "InputPort" AND port MATCHES "AtomPort")
    math(EXPR atom_in "${atom_in} + 1")
  endif()
endforeach()
if(NOT audio_in EQUAL 2 OR NOT audio_out EQUAL 2 OR NOT atom_in EQUAL 1)
  message(FATAL_ERROR "expected 2 audio inputs, 2 audio outputs and 1 atom input; "
                      "lv2info shows ${audio_in}, ${audio_out} and ${atom_in}")
endif()
