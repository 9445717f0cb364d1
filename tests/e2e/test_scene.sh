#!/usr/bin/env bash
# The sample organisation at the start view: blue unit spheres joined by red-brown lines above the grid.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"
use_data sample/nodes.txt sample/nodesD.txt
start_viewer
wait_for_frames
dismiss_welcome
sleep 0.5

region_pixels 1080 603 0 0
lines=$(grep -c -i '#915050' "$WORK/region.txt" || true)
spheres=$(awk -F'[ ,:()]+' 'NR > 1 && $5 > 180 && $3 < 60 && $4 > 90 && $4 < 170 { n++ } END { print n + 0 }' "$WORK/region.txt")
[ "$lines" -gt 200 ] || fail "only $lines pixels of link lines"
[ "$spheres" -gt 300 ] || fail "only $spheres pixels of plain blue spheres"

close_viewer || fail "closing the window exited with $?"
