#!/usr/bin/env bash
# Unit names beside the spheres: at the start view only the upper levels are named; zoomed in, the names
# of the lower units appear too; "L" hides the names and brings them back; resting the pointer on a unit
# shows its card.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"
use_data tests/e2e/data/small/nodes.txt tests/e2e/data/small/nodesD.txt
start_viewer
wait_for_frames
dismiss_welcome
# The pointer rests in a corner of the scene, on no sphere, so no card is drawn.
xdotool mousemove --window "$WINDOW" 5 595
wait_camera_still

# Pixels that the names change: the view with names, against the same view after "L".
names_pixels() {
    screenshot "$WORK/$1-on.png"
    xdotool key --window "$WINDOW" l
    sleep 0.5
    screenshot "$WORK/$1-off.png"
    xdotool key --window "$WINDOW" l
    sleep 0.5
    screenshot "$WORK/$1-again.png"
    local back
    back=$(differing_pixels "$WORK/$1-on.png" "$WORK/$1-again.png")
    [ "$back" -lt 20 ] || fail "a second L did not bring the names back ($back pixels differ)"
    differing_pixels "$WORK/$1-on.png" "$WORK/$1-off.png"
}

at_start=$(names_pixels start)
[ "$at_start" -gt 50 ] || fail "no name at the start view ($at_start pixels)"

zoom_to_root
xdotool mousemove --window "$WINDOW" 5 595
wait_camera_still
zoomed=$(names_pixels zoomed)
# The four units are named now, where the start view had room for the clustered upper levels' first name.
[ "$zoomed" -gt $((at_start * 2)) ] || fail "zooming in named no more units ($at_start, then $zoomed pixels)"

# The names sit next to the spheres, in the middle of the screen, not under the windows around it.
compare -fuzz 5% "$WORK/zoomed-on.png" "$WORK/zoomed-off.png" -compose src -highlight-color white \
    -lowlight-color black "$WORK/changed.png" 2>/dev/null || true
box=$(convert "$WORK/changed.png" -trim -format '%w %h %X %Y' info:)
read -r width height left top <<<"${box//+/}"
[ "$left" -gt 300 ] && [ $((left + width)) -lt 900 ] && [ "$top" -gt 150 ] && [ $((top + height)) -lt 500 ] ||
    fail "names drawn at ${width}x${height}+${left}+${top}, away from the spheres"

# The pointer on the child unit: a card with its name, head and staff beside the pointer.
target=$(find_child_unit)
[ -n "$target" ] || fail "the child unit is not on screen"
screenshot "$WORK/before-card.png"
xdotool mousemove --window "$WINDOW" ${target% *} ${target#* }
sleep 0.5
screenshot "$WORK/card.png"
card=$(differing_pixels "$WORK/before-card.png" "$WORK/card.png")
[ "$card" -gt 4000 ] || fail "no card beside the pointer ($card pixels)"

close_viewer || fail "closing the window exited with $?"
