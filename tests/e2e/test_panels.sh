#!/usr/bin/env bash
# A click on a unit opens "Unit Data"; CTRL + clicks fill the summary and "Details" opens the table;
# "Export Reports" writes one page per selected unit in selection order; "Return camera" restores the
# initial orbit.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"
start_on_pair tests/e2e/data/logo.png
dismiss_welcome

# Zoom in so the child unit, right of the root at the centre, is large enough to hit.
zoom_to_root
child=$(find_child_unit)
[ -n "$child" ] || fail "the child unit is not on screen"
root="540 301"

screenshot "$WORK/before-click.png"
click_at $child
wait_camera_still
# "Unit Data" opens where the Welcome window stood.
[ "$(pixel 100 66)" != "0,0,15" ] || fail "\"Unit Data\" did not open"
click_action 4
wait_camera_still
[ "$(last_camera_line)" = "795.609 -454.404 -1777.79" ] || fail "Return camera gave $(last_camera_line)"

import -window "$WINDOW" -crop 160x120+912+30 +repage "$WORK/summary-empty.png"
xdotool keydown ctrl
click_at $root
xdotool keyup ctrl
sleep 0.5
import -window "$WINDOW" -crop 160x120+912+30 +repage "$WORK/summary-one.png"
[ "$(differing_pixels "$WORK/summary-empty.png" "$WORK/summary-one.png")" -gt 0 ] ||
    fail "the summary did not change after CTRL + click"

click_action 3
sleep 1
[ "$(pdfinfo "$WORK/report.pdf" | awk '/^Pages:/ { print $2 }')" = 1 ] || fail "the report has not one page"
pdftotext "$WORK/report.pdf" - | grep -q "^Head Office$" || fail "the report does not name the root"

screenshot "$WORK/before-details.png"
details=$(find_colour 168 200 912 0 213D6B) || fail "no \"Details\" button"
click_at $((${details% *} + 20)) $((${details#* } + 5))
screenshot "$WORK/after-details.png"
[ "$(differing_pixels "$WORK/before-details.png" "$WORK/after-details.png")" -gt 2000 ] ||
    fail "\"Details\" opened no table"

close_viewer || fail "closing the window exited with $?"
