# Mends two faults of the Turtle files JUCE 7.0.5 writes into an LV2 bundle,
# run after JUCE's own step has written them:
#  - the scale points of a stepped, non-boolean parameter carry normalised
#    values (0, 1/3, 2/3, 1) although the parameter's range and messages are
#    plain (1...4): a host offering them as choices would send values outside
#    the range. They become plain values: minimum + v * (maximum - minimum).
#  - a maker without an e-mail address gets "foaf:mbox <>", which resolves to
#    the bundle's own file; the empty address is left out.
#   cmake -DBUNDLE=<bundle folder> -P Lv2Turtle.cmake
cmake_minimum_required(VERSION 3.22)

# CMake's arithmetic is integer only: numbers go through millionths.
function(to_millionths text out)
  if(NOT text MATCHES "^(-?)([0-9]*)\\.?([0-9]*)$")
    message(FATAL_ERROR "not a plain decimal number: ${text}")
  endif()
  set(sign "${CMAKE_MATCH_1}")
  set(whole "${CMAKE_MATCH_2}")
  string(SUBSTRING "${CMAKE_MATCH_3}000000" 0 6 fraction)
  string(REGEX REPLACE "^0+([0-9])" "\\1" whole "0${whole}")
  string(REGEX REPLACE "^0+([0-9])" "\\1" fraction "${fraction}")
  math(EXPR value "${sign}(${whole} * 1000000 + ${fraction})")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

function(from_millionths value out)
  set(sign "")
  if(value LESS 0)
    set(sign "-")
    math(EXPR value "-(${value})")
  endif()
  math(EXPR whole "${value} / 1000000")
  math(EXPR fraction "${value} % 1000000 + 1000000")
  string(SUBSTRING "${fraction}" 1 6 fraction)
  string(REGEX REPLACE "0+$" "" fraction "${fraction}")
  if(fraction STREQUAL "")
    set(${out} "${sign}${whole}" PARENT_SCOPE)
  else()
    set(${out} "${sign}${whole}.${fraction}" PARENT_SCOPE)
  endif()
endfunction()

set(dsp "${BUNDLE}/dsp.ttl")
file(READ "${dsp}" text)
# One list item per statement (statements end in " .\n\n").
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE " .\n\n" " .\n\n;" statements "${text}")
set(mended "")
foreach(statement IN LISTS statements)
  if(statement MATCHES "a lv2:Parameter" AND statement MATCHES "lv2:enumeration"
     AND NOT statement MATCHES "lv2:toggled")
    string(REGEX MATCH "lv2:minimum ([-0-9.]+)" _ "${statement}")
    to_millionths("${CMAKE_MATCH_1}" minimum)
    string(REGEX MATCH "lv2:maximum ([-0-9.]+)" _ "${statement}")
    to_millionths("${CMAKE_MATCH_1}" maximum)
    string(REGEX MATCHALL "rdf:value [-0-9.]+ " values "${statement}")
    foreach(value IN LISTS values)
      string(REGEX REPLACE "rdf:value ([-0-9.]+) " "\\1" normalised "${value}")
      to_millionths("${normalised}" normalised)
      math(EXPR plain "${minimum} + (${normalised} * (${maximum} - ${minimum}) + 500000) / 1000000")
      from_millionths(${plain} plain)
      # Marked as done, so that a later value cannot match a mended one.
      string(REPLACE "${value}" "rdf:<mended> ${plain} " statement "${statement}")
    endforeach()
    string(REPLACE "rdf:<mended>" "rdf:value" statement "${statement}")
  endif()
  string(APPEND mended "${statement}")
endforeach()
string(REPLACE "<semicolon>" ";" mended "${mended}")
file(WRITE "${dsp}" "${mended}")

set(manifest "${BUNDLE}/manifest.ttl")
foreach(file IN ITEMS "${dsp}" "${manifest}")
  file(READ "${file}" text)
  string(REGEX REPLACE "\n[ \t]*foaf:mbox <> ;" "" text "${text}")
  file(WRITE "${file}" "${text}")
endforeach()
