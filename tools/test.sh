#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the whole test suite:
#  1. ThreadSanitizer build of the unit, processor and real-time tests, and
#     CLAP instances processing on threads of their own;
#  2. AddressSanitizer build of the VST3 host, LV2 entry and editor tests;
#  3. bounded libFuzzer runs of the state and preset readers;
#  4. the Windows x64 module and its installer (NSIS), cross-built with
#     MinGW-w64, tested under Wine;
#  5. the release build: every test (unit, processor, presets, editor under
#     Xvfb, command-line tools, VST3, LV2 and CLAP hosts, the .deb package).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
source tools/common.sh

bash tools/setup.sh --tests

configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_SANITIZER=thread \
  -DVELMOR_WITH_HOST_TEST=OFF -DVELMOR_WITH_LV2_HOST_TEST=OFF -DVELMOR_WITH_BENCH=OFF
cmake --build build-tsan -j2 --target vector_tests dsp_tests plugin_tests clap_host_test
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j2 -L 'dsp|plugin|clap'

configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_SANITIZER=address -DVELMOR_WITH_BENCH=OFF \
  -DVELMOR_WITH_LV2_HOST_TEST=OFF
cmake --build build-asan -j2 --target VelmorChorus_VST3 vst3_host_test lv2_entry_test editor_tests
ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$here/tools/lsan-system.supp" \
  xvfb-run -a ctest --test-dir build-asan --output-on-failure -j2 -L 'host|lv2|editor'

# libFuzzer runs of the state blob decoder, the preset parser and the settings
# file reader, 60 s each.
configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELMOR_FUZZ=ON -DVELMOR_WITH_PLUGIN=OFF -DVELMOR_WITH_BENCH=OFF -DVELMOR_WITH_HOST_TEST=OFF
cmake --build build-fuzz -j2
ctest --test-dir build-fuzz --output-on-failure -j2 -L fuzz

# The Windows x64 module, cross-built, and its smoke tests under Wine.
bash tools/windows/windows-test.sh

# (tools/run.sh builds into the same folder without tests: switch them on.)
configure build -DCMAKE_BUILD_TYPE=Release -DVELMOR_WITH_TESTS=ON -DVELMOR_WITH_BENCH=ON
cmake --build build -j2
xvfb-run -a ctest --test-dir build --output-on-failure -j2
