#!/usr/bin/env bash
# The Windows program under Wine on a virtual X display of its own, driven with real key events
# (xdotool), as the Linux end-to-end tests drive the Linux program. It runs in a Wine virtual
# desktop of 1280x960 (explorer /desktop), whose X window takes the size of the display mode a
# program switches to: Wine on a bare X server changes no mode and shows none.
#   - it opens full screen at 640x480 (the desktop becomes 640x480, the show's window fills it);
#     Alt+Enter turns it into its 640x480 window on the 1280x960 desktop and back, keys still
#     arrive after each switch, and Escape ends it;
#   - without its music it reports "Error: Cannot load the music" on stderr and in a message box
#     titled "Error", which Return dismisses; the show then runs on until Escape.
# Run by ctest in a Windows build (Wine's prefix from the environment):
#   wine-window-test.sh PROGRAM RUN_DIR WORK
set -euo pipefail
fail() { echo "wine-window-test: $*" >&2; exit 1; }
[ $# -eq 3 ] || fail "usage: wine-window-test.sh PROGRAM RUN_DIR WORK"
program=$1 run_dir=$2 work=$3
title="qel - vorthalimex | the halcyrne, part 1"

if [ -z "${VX_WINE_WINDOW_TEST_INNER:-}" ]; then
  rm -rf "$work"
  mkdir -p "$work"
  # A display of its own, so that nothing else on a shared one gets the keys.
  exec xvfb-run -a -s "-screen 0 1280x960x24" env VX_WINE_WINDOW_TEST_INNER=1 "$0" "$@"
fi

# geometry NAME: "X Y WIDTH HEIGHT ID" of the mapped top-level window NAME, or nothing.
geometry() {
  xwininfo -name "$1" 2>/dev/null | awk '
    /Window id:/ {id=$4} /Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} /IsViewable/ {v=1}
    END {if (v && id != "") print x, y, w, h, id}'
}
# wait_for SECONDS COMMAND...: true once the command succeeds, false after SECONDS.
wait_for() {
  local until=$((SECONDS + $1)); shift
  while [ "$SECONDS" -lt "$until" ]; do "$@" && return 0; sleep 0.2; done
  return 1
}
desktop="vorthalimex-test - Wine desktop"
# is_geometry DESKTOP SHOW: the desktop's and the show's "X Y WIDTH HEIGHT" are those.
is_geometry() {
  [ "$(geometry "$desktop" | cut -d' ' -f1-4)" = "$1" ] && [ "$(geometry "$title" | cut -d' ' -f1-4)" = "$2" ]
}
start() { wine explorer /desktop=vorthalimex-test,1280x960 "$program"; }
keys() { xdotool windowfocus "$1" key --delay 15 "$2" 2>/dev/null; }
# ends PID SECONDS: the program's exit status once it ends within SECONDS; fails otherwise.
ends() {
  local pid=$1 until=$((SECONDS + $2))
  while kill -0 "$pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$until" ] || { kill "$pid" 2>/dev/null; return 1; }
    sleep 0.2
  done
  wait "$pid"
}

# Full screen, Alt+Enter twice, Escape.
full="0 0 640 480" window="0 0 1280 960"
(cd "$run_dir" && start) >"$work/toggle.out" 2>"$work/toggle.err" &
show=$!
wait_for 120 is_geometry "$full" "$full" ||
  { cat "$work/toggle.err" >&2; fail "not full screen at 640x480: $(geometry "$desktop"), $(geometry "$title")"; }
keys "$(geometry "$title" | cut -d' ' -f5)" alt+Return
wait_for 10 is_geometry "$window" "0 0 640 480" ||
  fail "Alt+Enter did not turn it into the 640x480 window: $(geometry "$desktop"), $(geometry "$title")"
keys "$(geometry "$title" | cut -d' ' -f5)" alt+Return
wait_for 10 is_geometry "$full" "$full" ||
  fail "Alt+Enter did not bring full screen back: $(geometry "$desktop"), $(geometry "$title")"
keys "$(geometry "$title" | cut -d' ' -f5)" Escape
status=0
ends "$show" 15 || status=$?
[ "$status" -eq 0 ] || { cat "$work/toggle.err" >&2; fail "after Escape the show ended with $status (or not at all)"; }
! grep -q "Error:" "$work/toggle.err" || fail "errors were reported: $(cat "$work/toggle.err")"

# No music: the report on stderr and in a box.
quiet=$work/no-music
mkdir -p "$quiet/data"
for f in "$run_dir"/*; do [ "$(basename "$f")" = data ] || ln -s "$f" "$quiet/"; done
for f in "$run_dir"/data/*; do [ "$(basename "$f")" = Vorthalimex.mp3 ] || ln -s "$f" "$quiet/data/"; done
(cd "$quiet" && unset VX_MESSAGE_BOX && start) >"$work/box.out" 2>"$work/box.err" &
show=$!
has_box() { [ -n "$(geometry Error)" ]; }
wait_for 120 has_box || { cat "$work/box.err" >&2; fail "no message box titled Error"; }
grep -qx "Error: Cannot load the music" <(tr -d '\r' <"$work/box.err") ||
  fail "stderr does not say 'Error: Cannot load the music': $(cat "$work/box.err")"
sleep 0.3  # the box waits for the user
keys "$(geometry Error | cut -d' ' -f5)" Return
no_box() { [ -z "$(geometry Error)" ]; }
wait_for 10 no_box || fail "Return did not close the box"
wait_for 30 is_geometry "$full" "$full" || fail "the show did not go on after the box: $(geometry "$title")"
kill -0 "$show" 2>/dev/null || fail "the show ended with the box"
keys "$(geometry "$title" | cut -d' ' -f5)" Escape
status=0
ends "$show" 15 || status=$?
[ "$status" -eq 0 ] || { cat "$work/box.err" >&2; fail "after the box and Escape the show ended with $status"; }
echo "wine-window-test: Alt+Enter toggled full screen and back; the missing music was reported in a box"
