#!/usr/bin/env bash
# The Standalone from the package as a musician meets it, on the tests' X
# display (xvfb-run) and with no sound card: it starts and shows the editor
# in a window of the class the desktop entry names (StartupWMClass), opens
# its audio settings from the Options menu and closes them, and quits
# through its window's close button, saving its state on the way out.
# Pictures of the window and of the settings are left in the work folder.
#   bash StandaloneCheck.sh <extracted package root> <work folder>
set -euo pipefail
root="$1" work="$2"
app="$root/usr/bin/velmor-chorus"
entry="$root/usr/share/applications/velmor-chorus.desktop"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[[ -n "${DISPLAY:-}" ]] || fail "no X display: run the tests under xvfb-run"
for tool in xdotool xwd xwdtopnm pamcut ppmhist pnmtopng; do
  command -v "$tool" >/dev/null || fail "$tool is missing (bash tools/setup.sh --tests installs it)"
done
[[ -x "$app" ]] || fail "no $app"
class="$(sed -n 's/^StartupWMClass=//p' "$entry")"
[[ -n "$class" ]] || fail "$entry names no StartupWMClass"

rm -rf "$work"
mkdir -p "$work/home"
# A home of its own: the app reads and writes its settings there.
export HOME="$work/home"

started=$SECONDS
"$app" >"$work/app.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# Prints the first visible window of the app that matches xdotool's search
# arguments, waiting up to $1 seconds for it.
find_window() {
  local deadline=$((SECONDS + $1)) id
  shift
  while ((SECONDS <= deadline)); do
    id="$(xdotool search --all --onlyvisible --pid "$pid" "$@" 2>/dev/null | head -n1)" || true
    if [[ -n "$id" ]]; then
      echo "$id"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# Distinct colours in the lower half of window $1, and a picture of it as $2.
colours() {
  local height
  height="$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^HEIGHT=//p')"
  xwd -id "$1" -silent | xwdtopnm 2>/dev/null >"$work/window.ppm"
  pnmtopng "$work/window.ppm" >"$2"
  pamcut -top $((height / 2)) "$work/window.ppm" | ppmhist -noheader | wc -l
}

window="$(find_window 20 --class "^${class}\$")" ||
  fail "no window of class '$class' within 20 s (app log: $(cat "$work/app.log"))"
eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT
echo "window ${WIDTH}x${HEIGHT} after $((SECONDS - started)) s"

# The editor paints gradients, curves and text: thousands of colours below
# the title bar, where a window without its editor shows one or two.
count=0
for ((i = 0; i < 50; i++)); do
  count="$(colours "$window" "$work/standalone.png")"
  ((count >= 1000)) && break
  sleep 0.2
done
((count >= 1000)) || fail "the window shows no editor: $count colours in its lower half ($work/standalone.png)"
echo "editor shown: $count colours in the lower half of the window"

# Options sits at the left of the title bar JUCE draws; the first item of
# its menu opens the audio settings. JUCE's menus take a click only once the
# pointer has moved over an item.
xdotool mousemove --sync $((X + 38)) $((Y + 14)) click 1
menu="$(find_window 5 --name '^menu$')" || fail "Options opened no menu"
eval "$(xdotool getwindowgeometry --shell "$menu" | sed 's/^/MENU_/')"
xdotool mousemove --sync $((MENU_X + 40)) $((MENU_Y + 16))
sleep 0.3
xdotool mousemove --sync $((MENU_X + 44)) $((MENU_Y + 13))
sleep 0.3
xdotool mousedown 1
sleep 0.1
xdotool mouseup 1
settings="$(find_window 5 --name '^Audio/MIDI Settings$')" || fail "the menu opened no audio settings"
sleep 0.5
colours "$settings" "$work/audio-settings.png" >/dev/null
echo "audio settings shown ($work/audio-settings.png)"
# Escape closes them (the window behind takes no click while they are
# open). With no window manager the keyboard focus is handed to them here
# (the window is gone before the key's release, hence the quiet error), and
# the key pressed again should they still be opening.
closed=0
for ((i = 0; i < 30 && !closed; i++)); do
  if ((i % 10 == 0)); then
    xdotool windowfocus --sync "$settings" key Escape 2>/dev/null || true
  fi
  sleep 0.1
  [[ -z "$(xdotool search --all --onlyvisible --pid "$pid" --name '^Audio/MIDI Settings$' 2>/dev/null)" ]] && closed=1
done
((closed)) || fail "Escape left the audio settings open"
kill -0 "$pid" 2>/dev/null || fail "the app ended with its audio settings"

# The close button is the rightmost of the title bar.
xdotool mousemove --sync $((X + WIDTH - 12)) $((Y + 12)) click 1
for ((i = 0; i < 100; i++)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the app still runs 10 s after its window was closed"
status=0
wait "$pid" || status=$?
trap - EXIT
((status == 0)) || fail "the app exited with status $status (app log: $(cat "$work/app.log"))"
# Closing saves the chorus's state into the app's settings, read on the next start.
settings_file="$HOME/.config/${class}.settings"
grep -q '<VALUE name="filterState"' "$settings_file" 2>/dev/null ||
  fail "closing saved no state into $settings_file"
echo "quit with status 0 and saved its state, $((SECONDS - started)) s in all"
