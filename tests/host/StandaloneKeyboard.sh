#!/usr/bin/env bash
# The real Standalone under X (Xvfb in CI): once its window has the keyboard
# focus, keys reach the editor without a click. Tab three times (About,
# previous preset, preset name), Return opens the browser on its list, Space
# stars the loaded preset, which lands in the settings file at once. Where
# the keys go nowhere, nothing is starred.
# Usage: StandaloneKeyboard.sh STANDALONE_BINARY
set -euo pipefail
app="$1"

fail() {
  echo "StandaloneKeyboard: $*" >&2
  exit 1
}
[[ -n "${DISPLAY:-}" ]] || fail "no X display (run under xvfb-run)"
command -v xdotool >/dev/null || fail "xdotool is missing (bash tools/setup.sh --tests installs it)"

home=$(mktemp -d)
pid=
cleanup() {
  if [[ -n "$pid" ]]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$home"
}
trap cleanup EXIT

HOME="$home" "$app" >"$home/app.log" 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^VELMOR Chorus$' | head -n 1) || true
[[ -n "$window" ]] || fail "the Standalone's window did not appear"
# Focused as a window manager focuses a window the user activates.
sleep 1
xdotool windowfocus --sync "$window"
sleep 1
for key in Tab Tab Tab Return space; do
  xdotool key --clearmodifiers "$key"
  sleep 0.3
done

settings="$home/.config/VELMOR/VELMOR Chorus/VELMOR Chorus.settings"
for _ in $(seq 50); do
  if [[ -f "$settings" ]] && python3 - "$settings" <<'PY'
import sys, zlib
data = open(sys.argv[1], "rb").read()
# JUCE's compressed properties: a four-byte tag, then a zlib stream.
text = zlib.decompress(data[4:]) if data[:4] == b"CPRP" else data
sys.exit(0 if b"FACTORY/RAINBOW" in text else 1)
PY
  then
    echo "StandaloneKeyboard: the keys reached the editor (RAINBOW starred)"
    exit 0
  fi
  sleep 0.1
done
fail "keys typed into the focused window did not reach the editor (nothing starred)"
