#!/usr/bin/env bash
# The sample organisation drawn as the viewer draws its spheres (flat outlines as fine as their size on
# screen needs, lit per pixel) looks like the same organisation drawn with Irrlicht's full 50-segment sphere
# for every unit: at the start view and close to the root unit, only a small share of the pixels differ
# noticeably.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"
REFERENCE=$(realpath "$4")
use_data sample/nodes.txt sample/nodesD.txt

PIXELS=$((1080 * 603))
# Wheel notches of 30 units that bring the camera from 2000 to 110 units from the root.
NOTCHES=63

# Waits until the last three camera lines are equal and at least one frame followed the first of them,
# so the picture on screen was drawn from the resting camera. Slow drawing is waited for, up to 90 s.
wait_resting_frames() {
    for _ in $(seq 900); do
        if [ "$(tail -n 3 "$WORK/stdout" | uniq | wc -l)" -eq 1 ] && [ "$(wc -l <"$WORK/stdout")" -ge 3 ]; then
            return 0
        fi
        sleep 0.1
    done
    fail "the camera never came to rest"
}

# Screenshots of the start view and of the close-up, named after $1, from the program $VARNOK.
photograph() {
    xdotool mousemove 1270 790
    start_viewer
    wait_for_frames
    wait_resting_frames
    screenshot "$WORK/$1-start.png"

    xdotool mousemove --window "$WINDOW" 540 301
    sleep 0.5
    xdotool click --repeat "$NOTCHES" --delay 10 4
    for _ in $(seq 900); do
        [ "$(camera_distance)" = "110.0" ] && break
        sleep 0.1
    done
    [ "$(camera_distance)" = "110.0" ] || fail "$1: the wheel left the camera $(camera_distance) from the root"
    wait_resting_frames
    screenshot "$WORK/$1-close.png"
    close_viewer || fail "$1: closing the window exited with $?"
}

differing() {
    compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 || true
}

photograph adaptive
# Where the driver runs shaders, the spheres are lit by one; a shader the driver turns down would leave the
# meshes in its place, as on a driver without shaders, and the pictures alone could not tell.
if grep -q "GLSL shader" "$WORK/stderr"; then
    fail "the spheres' shader was turned down: $(grep -A3 "GLSL shader" "$WORK/stderr" | head -n 8)"
fi
ADAPTIVE=$VARNOK
VARNOK=$REFERENCE
photograph full
VARNOK=$ADAPTIVE

convert "$WORK/full-start.png" txt:- >"$WORK/full-start.txt"
spheres=$(awk -F'[ ,:()]+' 'NR > 1 && $5 > 180 && $3 < 60 && $4 > 90 && $4 < 170 { n++ } END { print n + 0 }' \
    "$WORK/full-start.txt")
[ "$spheres" -gt 300 ] || fail "the reference start view shows only $spheres pixels of plain blue spheres"
moved=$(differing "$WORK/full-start.png" "$WORK/full-close.png")
[ "$moved" -gt $((PIXELS / 10)) ] || fail "the close-up differs from the start view in only $moved pixels"

for view in start close; do
    different=$(differing "$WORK/full-$view.png" "$WORK/adaptive-$view.png")
    echo "$view view: $different of $PIXELS pixels differ"
    [ "$different" -lt $((PIXELS / 50)) ] || fail "$view view: $different of $PIXELS pixels differ from the full drawing"
done
