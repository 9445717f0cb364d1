#!/usr/bin/env bash
# Opening Filter, typing a value and pressing "Filter" turns the matching spheres orange and selects them.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"
start_on_pair tests/e2e/data/logo.png
dismiss_welcome

zoom_to_root
root_before=$(pixel 540 301)

click_action 2
# The Filter window first opens at (10, 150) on "Budget" with ">"; the value field is under the conditions and
# "Filter" under the value.
click_at 110 246
xdotool type --delay 60 "1000"
sleep 0.3
click_at 60 265
sleep 0.5

# The root (budget 1500) matches and turns orange; its child (budget 300) stays blue.
IFS=, read -r red green blue <<<"$(pixel 540 301)"
[ "$red" -gt 150 ] && [ "$blue" -lt 100 ] || fail "the root is $red,$green,$blue after filtering, was $root_before"
click_action 3
sleep 1
[ "$(pdfinfo "$WORK/report.pdf" | awk '/^Pages:/ { print $2 }')" = 1 ] || fail "the filter did not select one unit"
pdftotext "$WORK/report.pdf" - | grep -q "^Head Office$" || fail "the filter selected another unit"

close_viewer || fail "closing the window exited with $?"
