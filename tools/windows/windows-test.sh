#!/usr/bin/env bash
# Cross-builds the Windows x64 VST3 and CLAP modules and their test programs with Debian's
# MinGW-w64 into build-win, then runs the Windows smoke tests under Wine in a
# fresh private Wine prefix (build-win/wine): without a display for all but
# the editor test, which runs under xvfb-run.
# Run from the repository root: bash tools/windows/windows-test.sh
# VELMOR_WINDOWS_BUILD names another build folder.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$here"

build="${VELMOR_WINDOWS_BUILD:-build-win}"

# Quick when the machine is already set up.
bash tools/windows/setup-windows.sh

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" "${launcher[@]}" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/windows/mingw-w64-x86_64.cmake \
  -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
  -DCMAKE_BUILD_TYPE=Release -DVELMOR_WITH_BENCH=OFF -DVELMOR_WITH_HOST_TEST=OFF >/dev/null

start=$SECONDS
cmake --build "$build" -j2 --target VelmorChorus_VST3 velmor-chorus-render \
  velmor_win_smoke velmor_win_clap velmor_win_wav velmor_win_presets velmor_installer
echo "windows-test: build took $((SECONDS - start)) s"

# The tests' Wine prefix (tests/windows/CMakeLists.txt sets the same for ctest).
export WINEPREFIX="$here/$build/wine" WINEDEBUG=-all
# Ends the Wine processes of that prefix (and only those).
stop_wine() {
  if [[ -d "$WINEPREFIX" ]]; then
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    /usr/lib/wine/wineserver -w 2>/dev/null || true
  fi
}
trap stop_wine EXIT
stop_wine
rm -rf "$WINEPREFIX" # a fresh prefix for every run

start=$SECONDS
# Everything but the editor runs with no display at all.
(unset DISPLAY WAYLAND_DISPLAY; ctest --test-dir "$build" --output-on-failure -LE editor)
# Wine's helpers of that run knew no display: end them before the editor's run.
stop_wine
xvfb-run -a ctest --test-dir "$build" --output-on-failure -L editor
echo "windows-test: tests took $((SECONDS - start)) s"
