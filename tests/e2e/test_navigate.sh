#!/usr/bin/env bash
# The camera line on standard output follows the mouse: the wheel zooms, CTRL + right drag turns the view,
# and a plain click on the root unit glides the camera in to 500 units from it.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"
use_data tests/e2e/data/small/nodes.txt tests/e2e/data/small/nodesD.txt
start_viewer
wait_for_frames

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

# A plain click on the root sphere, which stands at the centre of the view.
xdotool mousemove --window "$WINDOW" 540 301 click 1
wait_camera_still
[ "$(camera_distance)" = "500.0" ] || fail "after clicking the root the distance is $(camera_distance)"

close_viewer || fail "closing the window exited with $?"
