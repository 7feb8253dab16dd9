# Runs velmor-chorus-render.exe under Wine on WAV files that velmor_win_wav
# writes (no JUCE involved in making or comparing them).
#   cmake -DWINE=<wine64> -DRENDER=<renderer .exe> -DWAV=<velmor_win_wav .exe>
#         -DWORK=<scratch folder> -P RenderCheck.cmake
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Runs a Windows program in WORK; EXPECT is its exit status.
function(run expect)
  execute_process(COMMAND ${WINE} ${ARGN} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(JOIN " " command ${ARGN})
  message(STATUS "${command} -> ${result}\n${out}${err}")
  if(NOT "${result}" STREQUAL "${expect}")
    message(FATAL_ERROR "expected exit status ${expect}")
  endif()
endfunction()

foreach(channels 2 1)
  run(0 ${WAV} make in${channels}.wav ${channels})
  # The default preset changes the sound (24-bit output by default).
  run(0 ${RENDER} in${channels}.wav wet${channels}.wav)
  run(0 ${WAV} compare in${channels}.wav wet${channels}.wav differ)
  # Dry only, written back at the input's 16 bits: the very same samples.
  run(0 ${RENDER} in${channels}.wav dry${channels}.wav --set DryWet=0 --bits 16)
  run(0 ${WAV} compare in${channels}.wav dry${channels}.wav same)
endforeach()

# A named factory preset, and what the Windows build cannot write: FLAC is
# off there (no MinGW FLAC library in Debian).
run(0 ${RENDER} in2.wav preset.wav --preset Rainbow)
run(1 ${RENDER} in2.wav out.flac)
if(EXISTS "${WORK}/out.flac")
  message(FATAL_ERROR "a failed render left out.flac behind")
endif()
