#!/usr/bin/env bash
# The camera line on standard output follows the mouse: the wheel zooms, CTRL + right drag turns the view,
# and a plain click on a unit glides the camera to 500 units from that unit.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"
start_on_pair
wait_camera_still

[ "$(last_camera_line)" = "795.609 -454.404 -1777.79" ] || fail "initial camera line is $(last_camera_line)"
[ "$(camera_distance)" = "2000.0" ] || fail "initial distance is $(camera_distance)"

# Wheel forward twice, over the scene: 60 units closer.
xdotool mousemove --window "$WINDOW" 700 450
sleep 0.3
xdotool click 4
sleep 0.3
xdotool click 4
wait_camera_still
[ "$(camera_distance)" = "1940.0" ] || fail "after two wheel notches the distance is $(camera_distance)"

# CTRL + right drag to the left: the camera turns around the root at the same distance.
before=$(last_camera_line)
xdotool keydown ctrl mousedown 3
for step in $(seq 10); do
    xdotool mousemove --window "$WINDOW" $((700 - step * 10)) 450
    sleep 0.05
done
xdotool mouseup 3 keyup ctrl
wait_camera_still
[ "$(last_camera_line)" != "$before" ] || fail "CTRL + right drag did not turn the camera"
[ "$(camera_distance)" = "1940.0" ] || fail "turning changed the distance to $(camera_distance)"

# Zoom in until the child unit is large enough to hit, find it on screen to the right of the root at the
# centre, and click it. The only child of the root stands at (20.46, -4.72, 0).
zoom_to_root
target=$(find_child_unit)
[ -n "$target" ] || fail "the child unit is not on screen"
xdotool mousemove --window "$WINDOW" ${target% *} ${target#* } click 1
wait_camera_still
[ "$(camera_distance "$PAIR_CHILD")" = "500.0" ] ||
    fail "after clicking the child the camera is $(camera_distance "$PAIR_CHILD") from it"
[ "$(camera_distance)" != "500.0" ] || fail "the camera stayed around the root"

close_viewer || fail "closing the window exited with $?"
