#!/bin/sh
# Runs a Windows program under Wine for ctest and the test scripts: the
# CMAKE_CROSSCOMPILING_EMULATOR of cmake/windows/mingw-w64-x86_64.cmake.
#
# The first Wine program of a session starts Wine's helpers (wineserver,
# services.exe, explorer.exe...), which stay a few seconds after the last
# program ends, or longer. Started with ctest's output pipes, they would keep
# ctest waiting for that long after every test. Here the program and its
# helpers write to a log file instead, which is copied to the output (stdout
# and stderr together) once the program has ended.
log="$(mktemp)"
"${VELMOR_WINE:-/usr/lib/wine/wine64}" "$@" >"$log" 2>&1 </dev/null
status=$?
cat "$log"
rm -f "$log"
exit $status
