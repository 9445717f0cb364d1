#!/usr/bin/env bash
# The keyboard walks the tree as clicks would: Down goes to the root, Down again to its first child,
# Right to the next sibling, each step gliding the camera to the unit and showing it in "Unit Data";
# Home returns the camera and Esc closes "Unit Data". The keypad's + and the - key zoom by one notch.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"
use_data tests/e2e/data/small/nodes.txt tests/e2e/data/small/nodesD.txt
start_viewer
wait_for_frames
dismiss_welcome
# The pointer rests over the scene; keys reach the window under it.
xdotool mousemove --window "$WINDOW" 700 450
wait_camera_still
INITIAL="795.609 -454.404 -1777.79"
[ "$(last_camera_line)" = "$INITIAL" ] || fail "initial camera line is $(last_camera_line)"
[ "$(pixel 100 66)" = "0,0,15" ] || fail "a window is open where \"Unit Data\" opens"

press() {
    xdotool key "$1"
    sleep 0.3
    wait_camera_still
}

# Positions of the small fixture's units: "Sales", the root's first child, with a child of its own, and
# "Отдел_кадров", the next sibling, a leaf on the ring opposite.
SALES="81.8475 -18.8959 0"
PEOPLE="-20.4623 -4.72398 0"

# With no unit shown, Down starts at the root, where the camera already looks.
press Down
[ "$(pixel 100 66)" != "0,0,15" ] || fail "Down did not open \"Unit Data\""
[ "$(last_camera_line)" = "$INITIAL" ] || fail "Down moved the camera off the root: $(last_camera_line)"
# A flight from 2000 away eases the radius by 50 per frame for twenty frames.
press Down
[ "$(camera_distance "$SALES")" = "1000.0" ] || fail "after Down the camera is $(camera_distance "$SALES") from Sales"
press Right
[ "$(camera_distance "$PEOPLE")" = "500.0" ] || fail "after Right the camera is $(camera_distance "$PEOPLE") from its sibling"
screenshot "$WORK/walked.png"

press KP_Add
[ "$(camera_distance "$PEOPLE")" = "470.0" ] || fail "keypad + left the camera $(camera_distance "$PEOPLE") away"
press minus
[ "$(camera_distance "$PEOPLE")" = "500.0" ] || fail "- left the camera $(camera_distance "$PEOPLE") away"

press Home
[ "$(last_camera_line)" = "$INITIAL" ] || fail "Home gave $(last_camera_line)"
press Escape
[ "$(pixel 100 66)" = "0,0,15" ] || fail "Esc left \"Unit Data\" open"
# The camera line shows the same place before and after Esc.
[ "$(last_camera_line)" = "$INITIAL" ] || fail "Esc moved the camera to $(last_camera_line)"

close_viewer || fail "closing the window exited with $?"
