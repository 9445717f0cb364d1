#!/usr/bin/env bash
# An export that fails (a folder stands where the report goes) shows the failure under the action
# buttons, keeps what was there and leaves the viewer running.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"
use_data tests/e2e/data/pair/nodes.txt tests/e2e/data/pair/nodesD.txt tests/e2e/data/logo.png
mkdir "$WORK/report.pdf"
echo "kept" >"$WORK/report.pdf/previous"
start_viewer
wait_for_frames

click_action 3
sleep 0.5
region_pixels 560 20 520 583
failure=$(awk -F'[ ,:()]+' 'NR > 1 && $3 > 200 && $4 < 160 && $5 < 130 { n++ } END { print n + 0 }' "$WORK/region.txt")
[ "$failure" -gt 20 ] || fail "no failure shown under the action buttons"
grep -q "Report failed: cannot replace report.pdf" "$WORK/stderr" || fail "the failure is not on standard error"
[ "$(cat "$WORK/report.pdf/previous")" = "kept" ] || fail "what stood at the report's place was touched"
[ -z "$(find "$WORK" -maxdepth 1 -name 'report.pdf.*')" ] || fail "a temporary report was left behind"

close_viewer || fail "closing the window exited with $?"
