# lv2_validate (lv2-dev, with sordi's sord_validate) on the bundle's Turtle
# files against the installed LV2 vocabularies: no error and no warning. It
# splits its arguments at spaces, so it runs inside the bundle on the files'
# plain names (with the folder's name in them it would skip them and still
# report no errors).
#   cmake -DLV2_VALIDATE=<lv2_validate> -DBUNDLE=<bundle folder> -P Lv2Validate.cmake
cmake_minimum_required(VERSION 3.22)

file(GLOB files RELATIVE "${BUNDLE}" "${BUNDLE}/*.ttl")
list(LENGTH files count)
if(count LESS 3)
  message(FATAL_ERROR "expected manifest.ttl, the plug-in's and the presets' Turtle in ${BUNDLE}; found: ${files}")
endif()
execute_process(COMMAND ${LV2_VALIDATE} ${files} WORKING_DIRECTORY "${BUNDLE}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}${err}")
if(NOT result EQUAL 0 OR NOT "${out}${err}" MATCHES "Found 0 errors among")
  message(FATAL_ERROR "lv2_validate reports errors (exit ${result})")
endif()
if("${out}${err}" MATCHES "(^|\n)warning:|Failed to|error:")
  message(FATAL_ERROR "lv2_validate warns or could not read a file")
endif()
foreach(file IN LISTS files)
  string(FIND "${out}${err}" "Skipping file ${file}" skipped)
  if(NOT skipped EQUAL -1)
    message(FATAL_ERROR "lv2_validate skipped ${file}")
  endif()
endforeach()
