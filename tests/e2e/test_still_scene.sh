#!/usr/bin/env bash
# While the camera rests, frames show a kept picture of the scene instead of drawing it again. The picture
# is the drawn scene, and a change of colour (hover, selection, the hover leaving) shows at once. A change
# of colour draws the picture again only around the spheres repainted, and leaves nothing of them behind.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"

# The pointer rests on the summary window, where no unit lies; it leaves a unit for the empty scene, as the
# hover stays with a unit the pointer left for a window.
RESTING="1000 60"
AWAY="200 500"

# Screenshot $1 of the pair close to the root, the camera at rest for a second.
photograph() {
    start_on_pair
    dismiss_welcome
    zoom_to_root
    xdotool mousemove --window "$WINDOW" $RESTING
    sleep 1
    screenshot "$WORK/$1.png"
}

VARNOK_DRAW_EVERY_FRAME=1 photograph drawn
close_viewer || fail "closing the window exited with $?"
# Taken as too slow to draw whole, the scene is drawn as a draft while the camera moves and in shares, frame
# after frame, once it rests; the picture they finish is the scene drawn whole.
VARNOK_DRAFT_AFTER_MS=0 photograph shared
close_viewer || fail "closing the window exited with $?"
photograph kept
# Only where a window's edge covers part of a pixel with an edge of the scene below may the picture differ:
# the window is blended over the pixel's colour instead of over each of its samples.
differ=$(differing_pixels "$WORK/drawn.png" "$WORK/kept.png")
[ "$differ" -lt 100 ] || fail "the kept picture differs from the drawn scene in $differ pixels"
differ=$(differing_pixels "$WORK/drawn.png" "$WORK/shared.png")
[ "$differ" -lt 100 ] || fail "the picture drawn in shares differs from the drawn scene in $differ pixels"

child=$(find_child_unit)
[ -n "$child" ] || fail "the child unit is not on screen"
plain=$(pixel $child)
xdotool mousemove --window "$WINDOW" $child
sleep 0.5
hovered=$(pixel $child)
[ "$hovered" != "$plain" ] || fail "hovering the child left it $plain"
xdotool mousemove --window "$WINDOW" $AWAY
sleep 0.5
[ "$(pixel $child)" = "$plain" ] || fail "the child stayed $(pixel $child) after the hover left, not $plain"

xdotool keydown ctrl
click_at $child
xdotool keyup ctrl
xdotool mousemove --window "$WINDOW" $RESTING
sleep 0.5
IFS=, read -r red _ blue <<<"$(pixel $child)"
[ "$red" -gt "$blue" ] || fail "the selected child is $(pixel $child), not orange"

close_viewer || fail "closing the window exited with $?"

# The sample at the start view: many small spheres, drawn with the coarsest meshes, whose corners stand out
# of the spheres. The pointer passes over a row of them, each one hovered and left in turn.
use_data sample/nodes.txt sample/nodesD.txt
start_viewer
wait_for_frames
dismiss_welcome
xdotool mousemove --window "$WINDOW" $RESTING
sleep 1
screenshot "$WORK/before.png"
region_pixels 240 60 420 300
sphere=$(awk -F'[ ,:()]+' 'NR > 1 && $5 > 180 && $3 < 60 && $4 > 90 && $4 < 170 { print $1 + 420, $2 + 300; exit }' "$WORK/region.txt")
[ -n "$sphere" ] || fail "no plain sphere where the sample's spheres lie"
plain=$(pixel $sphere)
xdotool mousemove --window "$WINDOW" $sphere
sleep 0.5
[ "$(pixel $sphere)" != "$plain" ] || fail "hovering the sphere at $sphere left it $plain"
read -r _ row <<<"$sphere"
for y in $((row - 6)) "$row" $((row + 6)); do
    for x in $(seq 420 3 660); do
        xdotool mousemove --window "$WINDOW" "$x" "$y"
    done
done
xdotool mousemove --window "$WINDOW" $RESTING
sleep 1
screenshot "$WORK/after.png"
differ=$(differing_pixels "$WORK/before.png" "$WORK/after.png")
[ "$differ" -eq 0 ] || fail "$differ pixels differ after the pointer passed over the spheres"
close_viewer || fail "closing the window exited with $?"
