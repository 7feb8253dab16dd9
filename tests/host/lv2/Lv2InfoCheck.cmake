# lv2info (lilv-utils), run as a user runs it, with the bundle's folder and
# LV2's core vocabulary as the only LV2 paths: it must find the plug-in under
# its URI in that bundle, with its name and maker, listed as a chorus, with
# stereo audio in and out, sixteen control inputs that each have a range and
# a default inside it, after them the atom input for the host's transport
# (optional to connect), and the 32 factory presets.
#   cmake -DLV2INFO=<lv2info> -DBUNDLE=<bundle folder> -DURI=<plug-in URI> -DWORK=<scratch folder> -P Lv2InfoCheck.cmake
cmake_minimum_required(VERSION 3.22)

# lilv looks for bundles inside the folders of LV2_PATH: core.lv2 alone, by
# a link, so that no installed copy of the plug-in answers instead.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(CREATE_LINK /usr/lib/lv2/core.lv2 "${WORK}/core.lv2" SYMBOLIC)
get_filename_component(folder "${BUNDLE}" DIRECTORY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "LV2_PATH=${folder}:${WORK}" ${LV2INFO} ${URI}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}${err}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lv2info ${URI} failed (${result})")
endif()

get_filename_component(name "${BUNDLE}" NAME)
string(REPLACE " " "%20" escaped "${name}")
foreach(pattern IN ITEMS "^${URI}\n" "\n\tName: +VELMOR Chorus\n" "\n\tClass: +Chorus( Plugin)?\n" "\n\tAuthor: +VELMOR\n"
                         "\n\tAuthor Homepage: +https://velmor.audio\n" "\n\tBundle: +file://[^\n]*/${escaped}/\n"
                         "\n\tHas latency: +no\n")
  if(NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "lv2info shows no match for '${pattern}'")
  endif()
endforeach()

# Presets: one indented name a line after "Presets:", up to the empty line.
string(REGEX MATCH "\n\tPresets: *\n(\t +[^\n]+\n)+" presets "${out}")
string(REGEX MATCHALL "\n\t +[^\n]+" names "${presets}")
list(LENGTH names preset_count)
if(NOT preset_count EQUAL 32)
  message(FATAL_ERROR "lv2info lists ${preset_count} presets, not the 32 of the factory bank")
endif()

# Ports, one "Port N:" block each: count the kinds; each control input has a
# minimum, a maximum and a default between them.
string(REGEX MATCHALL "\tPort [0-9]+:\n(\t\t[^\n]*\n|\t\t\t[^\n]*\n|\n\t\t[^\n]*\n)+" ports "${out}")
set(audio_in 0)
set(audio_out 0)
set(control_in 0)
set(atom_in 0)
set(last "")
foreach(port IN LISTS ports)
  set(last "${port}")
  if(port MATCHES "InputPort" AND port MATCHES "AudioPort")
    math(EXPR audio_in "${audio_in} + 1")
  elseif(port MATCHES "OutputPort" AND port MATCHES "AudioPort")
    math(EXPR audio_out "${audio_out} + 1")
  elseif(port MATCHES "InputPort" AND port MATCHES "ControlPort")
    math(EXPR control_in "${control_in} + 1")
    if(NOT port MATCHES "Symbol: +([A-Za-z]+)\n.*Minimum: +([-0-9.]+)\n\t\tMaximum: +([-0-9.]+)\n\t\tDefault: +([-0-9.]+)\n")
      message(FATAL_ERROR "a control port without its symbol, range or default:\n${port}")
    endif()
    set(symbol ${CMAKE_MATCH_1})
    if(CMAKE_MATCH_4 LESS CMAKE_MATCH_2 OR CMAKE_MATCH_4 GREATER CMAKE_MATCH_3 OR NOT CMAKE_MATCH_2 LESS CMAKE_MATCH_3)
      message(FATAL_ERROR "${symbol}: default ${CMAKE_MATCH_4} outside ${CMAKE_MATCH_2} .. ${CMAKE_MATCH_3}")
    endif()
  elseif(port MATCHES "InputPort" AND port MATCHES "atom#AtomPort")
    math(EXPR atom_in "${atom_in} + 1")
    foreach(pattern IN ITEMS "Symbol: +control\n" "Designation: +http://lv2plug.in/ns/lv2core#control\n"
                             "Properties: +http://lv2plug.in/ns/lv2core#connectionOptional\n")
      if(NOT port MATCHES "${pattern}")
        message(FATAL_ERROR "the transport's atom input shows no match for '${pattern}':\n${port}")
      endif()
    endforeach()
  else()
    message(FATAL_ERROR "a port of another kind:\n${port}")
  endif()
endforeach()
if(NOT audio_in EQUAL 2 OR NOT audio_out EQUAL 2 OR NOT control_in EQUAL 16 OR NOT atom_in EQUAL 1)
  message(FATAL_ERROR "expected 2 audio inputs, 2 audio outputs, 16 control inputs and 1 atom input; "
                      "lv2info shows ${audio_in}, ${audio_out}, ${control_in} and ${atom_in}")
endif()
if(NOT last MATCHES "AtomPort")
  message(FATAL_ERROR "the transport's atom input is not the last port")
endif()
