#!/usr/bin/env bash
# A damaged logo.png (its first 40 bytes: signature, header and the start of a chunk) does not end the
# viewer on "Export Reports": the report is written without the logo, and the status line says so in
# the colour of success, a longer text than the plain "Report written: ..." of a good logo.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"
start_on_pair tests/e2e/data/logo.png

# Columns of the status line's green text along the bottom of the window: "first last count".
status_extent() {
    region_pixels 1080 20 0 583
    awk -F'[ ,:()]+' 'NR > 1 && $4 > 200 && $3 > 120 && $3 < 180 && $5 < 180 {
        if (first == "" || $1 < first) first = $1; if ($1 > last) last = $1; n++ }
        END { print first + 0, last + 0, n + 0 }' "$WORK/region.txt"
}

click_action 3
sleep 0.5
read -r good_first good_last good_count <<<"$(status_extent)"
[ "$good_count" -gt 20 ] || fail "no success shown after exporting with a good logo"
[ "$(pdfinfo "$WORK/report.pdf" | awk '/^Pages:/ { print $2 }')" = 1 ] || fail "the first report was not written"

head -c 40 "$SOURCE_DIR/tests/e2e/data/logo.png" >"$WORK/logo.png"
rm "$WORK/report.pdf"
# Let the first status line run out, so the second one is not mistaken for it.
sleep 6.5
click_action 3
sleep 0.5
kill -0 "$VIEWER_PID" 2>/dev/null || fail "the viewer ended on a damaged logo"
read -r damaged_first damaged_last damaged_count <<<"$(status_extent)"
[ "$damaged_count" -gt 20 ] || fail "no success shown after exporting with a damaged logo"
echo "status line: columns $good_first-$good_last with a good logo, $damaged_first-$damaged_last with a damaged one"
# "Report written without the logo: logo.png is damaged: it ends inside a chunk" has 41 characters
# more than "Report written: report.pdf (1 page)"; both end at the same column.
[ "$((damaged_last - damaged_first))" -gt "$((good_last - good_first + 41 * 5))" ] ||
    fail "the status line does not say the logo was left out (${good_first}-${good_last} then ${damaged_first}-${damaged_last})"
[ "$(pdfinfo "$WORK/report.pdf" | awk '/^Pages:/ { print $2 }')" = 1 ] || fail "the report was not written"
! grep -q "Report failed" "$WORK/stderr" || fail "the export was reported as failed"

close_viewer || fail "closing the window exited with $?"
