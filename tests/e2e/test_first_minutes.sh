#!/usr/bin/env bash
# A newcomer's first minutes: a click opens "Unit Data"; "Search" opens over it with its field ready, and
# Enter finds the unit typed; a rectangle collects both units and "Details" opens the table large enough to
# read; opening Filter keeps the collected units.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"
start_on_pair tests/e2e/data/logo.png
dismiss_welcome
WINDOW_BACKGROUND="3,3,8"

zoom_to_root
click_at 540 301
wait_camera_still
[ "$(pixel 100 66)" != "0,0,15" ] || fail "\"Unit Data\" did not open"

# Search comes up in front of "Unit Data" where the two overlap, and takes the typing without a click.
import -window "$WINDOW" -crop 240x80+60+62 +repage "$WORK/overlap-before.png"
click_action 1
sleep 0.5
import -window "$WINDOW" -crop 240x80+60+62 +repage "$WORK/overlap-search.png"
[ "$(differing_pixels "$WORK/overlap-before.png" "$WORK/overlap-search.png")" -gt 500 ] ||
    fail "the Search window opened behind \"Unit Data\""
xdotool type --delay 60 "Sales"
xdotool key Return
wait_camera_still
[ "$(camera_distance "$PAIR_CHILD")" = "500.0" ] ||
    fail "Enter after \"Sales\" left the camera $(camera_distance "$PAIR_CHILD") from the unit"
click_action 1

# From the initial view a rectangle pressed right of the units, clear of every window, takes in both.
click_action 4
wait_camera_still
drag 880 450 460 280

# "Details" opens "Multi Unit data" under the summary, about 900 x 300.
[ "$(pixel 850 450)" != "$WINDOW_BACKGROUND" ] || fail "a window stands where the table should open"
details=""
for _ in $(seq 20); do
    details=$(find_colour 168 200 912 0 213D6B) && break
    sleep 0.5
done
[ -n "$details" ] || fail "no \"Details\" button: the rectangle collected nothing"
click_at $((${details% *} + 10)) $((${details#* } + 5))
sleep 0.5
[ "$(pixel 850 450)" = "$WINDOW_BACKGROUND" ] || fail "\"Multi Unit data\" did not open 900 x 300 under the summary"
[ "$(pixel 40 420)" = "$WINDOW_BACKGROUND" ] || fail "\"Multi Unit data\" is narrower than expected"

# Opening Filter with an empty value keeps both units: the report has two pages.
click_action 2
sleep 0.5
click_action 3
sleep 1
[ "$(pdfinfo "$WORK/report.pdf" | awk '/^Pages:/ { print $2 }')" = 2 ] ||
    fail "after opening Filter the report has $(pdfinfo "$WORK/report.pdf" | awk '/^Pages:/ { print $2 }') pages, not 2"

close_viewer || fail "closing the window exited with $?"
