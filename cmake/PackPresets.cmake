# Packs a folder of factory presets into the ZIP archive the plug-in carries:
# folder entries "Presets/" and "Presets/<pack>/" first, then the files.
# Run with: cmake -DPRESETS=<folder of .chprs files> -DPACK=<pack name>
#                 -DSTAGE=<scratch folder> -DOUTPUT=<zip file> -P PackPresets.cmake
file(REMOVE_RECURSE "${STAGE}")
file(REMOVE "${OUTPUT}")
file(MAKE_DIRECTORY "${STAGE}/Presets/${PACK}")
file(GLOB presets "${PRESETS}/*.chprs")
if(NOT presets)
  message(FATAL_ERROR "No factory presets in ${PRESETS}")
endif()
file(COPY ${presets} DESTINATION "${STAGE}/Presets/${PACK}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf "${OUTPUT}" --format=zip --mtime=2026-01-01 Presets
  WORKING_DIRECTORY "${STAGE}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Packing the factory presets failed")
endif()
