#!/usr/bin/env bash
# The window opens with the frame-rate caption, shows the Welcome window in the theme's colours,
# "Got it!" closes it, a close request exits 0, and without a display the program exits 1.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"
use_data tests/e2e/data/small/nodes.txt tests/e2e/data/small/nodesD.txt

status=0
(cd "$WORK" && env -u DISPLAY "$VARNOK" >/dev/null 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "without a display the exit code was $status, not 1"

start_viewer
wait_for_frames
sleep 1
screenshot "$WORK/start.png"

# The cleared background far from every window.
[ "$(pixel 600 400)" = "0,0,15" ] || fail "background is $(pixel 600 400), not 0,0,15"

# The Welcome window: the theme's button colour marks "Got it!", white text sits in the window.
convert "$WORK/start.png" -crop 500x340+0+0 txt:- >"$WORK/start.txt"
button=$(grep -m1 -i '#213D6B' "$WORK/start.txt" | cut -d: -f1)
[ -n "$button" ] || fail "no button in the theme colour"
button_x=${button%,*}
button_y=${button#*,}
[ "$button_x" -lt 300 ] || fail "the first theme button is not in the Welcome window ($button)"
white=$(convert "$WORK/start.png" -crop "400x200+60+80" -colorspace gray -threshold 70% -format "%[fx:round(mean*w*h)]" info:)
[ "$white" -gt 500 ] || fail "the Welcome window shows too little text ($white white pixels)"
window_bg=$(pixel 300 $((button_y - 20)))
[ "$window_bg" = "3,3,8" ] || fail "Welcome window background is $window_bg, not 3,3,8"

xdotool mousemove --window "$WINDOW" $((button_x + 10)) $((button_y + 4)) click 1
sleep 1
[ "$(pixel 300 $((button_y - 20)))" = "0,0,15" ] || fail "the Welcome window did not close"

close_viewer || fail "closing the window exited with $?"
