#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the whole test suite:
#  1. ThreadSanitizer build of the unit, processor and real-time tests;
#  2. AddressSanitizer build of the VST3 host and editor tests;
#  3. the release build: every test (unit, processor, presets, editor under
#     Xvfb, command-line tools, VST3 host) and bounded fuzzing runs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
source tools/common.sh

bash tools/setup.sh

configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_SANITIZER=thread \
  -DVELMOR_WITH_HOST_TEST=OFF -DVELMOR_WITH_BENCH=OFF
cmake --build build-tsan -j2 --target vector_tests dsp_tests plugin_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j2 -L 'dsp|plugin'

configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_SANITIZER=address -DVELMOR_WITH_BENCH=OFF
cmake --build build-asan -j2 --target VelmorChorus_VST3 vst3_host_test editor_tests
ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$here/tools/lsan-system.supp" \
  xvfb-run -a ctest --test-dir build-asan --output-on-failure -j2 -L 'host|editor'

configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j2
xvfb-run -a ctest --test-dir build --output-on-failure -j2
