#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the whole test suite: the
# ThreadSanitizer build of the concurrency-sensitive tests first, then every
# test of the release build (unit, plug-in and VST3 host tests).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
source tools/common.sh

bash tools/setup.sh

configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_SANITIZER=thread \
  -DVELMOR_WITH_HOST_TEST=OFF -DVELMOR_WITH_BENCH=OFF
cmake --build build-tsan -j2 --target vector_tests dsp_tests plugin_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir build-tsan --output-on-failure -j2

configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2
