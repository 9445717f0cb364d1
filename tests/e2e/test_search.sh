#!/usr/bin/env bash
# Typing a unit's name in the Search window and pressing "Search" glides the camera to that unit.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"
start_on_pair
dismiss_welcome

# Close to the root, a flight to its child, 21 units away, eases the distance out to 500.
zoom_to_root

click_action 1
# The Search window stands at (0, 22): the name field is its second row, the button its third.
click_at 100 79
xdotool type --delay 60 "Sales"
xdotool key Return
sleep 0.3
click_at 30 102
wait_camera_still
[ "$(camera_distance "$PAIR_CHILD")" = "500.0" ] ||
    fail "after searching \"Sales\" the camera is $(camera_distance "$PAIR_CHILD") from the unit"

close_viewer || fail "closing the window exited with $?"
