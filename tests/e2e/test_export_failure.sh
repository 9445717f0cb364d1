#!/usr/bin/env bash
# An export that fails (no logo.png) shows the failure under the action buttons, keeps the previous
# report and leaves the viewer running.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"
use_data tests/e2e/data/pair/nodes.txt tests/e2e/data/pair/nodesD.txt
echo "previous report" >"$WORK/report.pdf"
start_viewer
wait_for_frames

click_action 3
sleep 0.5
region_pixels 560 20 520 583
failure=$(awk -F'[ ,:()]+' 'NR > 1 && $3 > 200 && $4 < 160 && $5 < 130 { n++ } END { print n + 0 }' "$WORK/region.txt")
[ "$failure" -gt 20 ] || fail "no failure shown under the action buttons"
grep -q "Report failed: .*logo.png" "$WORK/stderr" || fail "the failure is not on standard error"
[ "$(cat "$WORK/report.pdf")" = "previous report" ] || fail "the previous report was touched"
[ -z "$(find "$WORK" -name 'report.pdf.*')" ] || fail "a temporary report was left behind"

close_viewer || fail "closing the window exited with $?"
