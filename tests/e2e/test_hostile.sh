#!/usr/bin/env bash
# Hostile organisations (tests/e2e/data/hostile/make_hostile.py says what is in them). On each the viewer
# starts, says on standard error and in the Welcome window where reading stopped, and Search, Filter, CTRL +
# click, the dragged rectangle, the report and Return camera work on what was read; closing exits 0.
# Every step waits for what it changes on screen, so slow frames (sanitizers, a busy machine) only slow it.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"
python3 "$SOURCE_DIR/tests/e2e/data/hostile/make_hostile.py" "$WORK/hostile"
use_data tests/e2e/data/logo.png

WINDOW_BACKGROUND="3,3,8"
SCENE_BACKGROUND="0,0,15"

# Starts the viewer on data set $1 of the hostile organisations.
start_on() {
    rm -f "$WORK/nodes.txt" "$WORK/nodesD.txt" "$WORK/report.pdf"
    cp "$WORK/hostile/$1/nodes.txt" "$WORK/hostile/$1/nodesD.txt" "$WORK/"
    start_viewer
    wait_for_frames
    wait_camera_still
}

expect_message() {
    grep -qF -- "$1" "$WORK/stderr" || fail "standard error does not say: $1"
}

# Waits until pixel ($1, $2) is (or with "!" before the colour, is not) the colour $3.
wait_pixel() {
    local x=$1 y=$2 colour=$3 negate=""
    if [ "${colour:0:1}" = "!" ]; then
        negate=1
        colour=${colour:1}
    fi
    for _ in $(seq 100); do
        if [ "$(pixel "$x" "$y")" = "$colour" ]; then
            [ -z "$negate" ] && return 0
        else
            [ -n "$negate" ] && return 0
        fi
        sleep 0.2
    done
    fail "pixel ($x, $y) stayed $(pixel "$x" "$y") (waiting for ${negate:+not }$colour)"
}

# Reads a PPM image of the region whose top-left corner is window point ($1, $2) from standard input and
# evaluates the Python condition $4 on each pixel's r, g and b (and is_blue(x, y) for neighbours): with $3
# "count" it prints how many pixels pass, with "first" the window coordinates "x y" of the first that does
# (failing when none does). Python reads a region in a fraction of the time ImageMagick's text output takes.
scan_pixels() {
    python3 -c '
import sys
left, top, mode, condition = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
data = sys.stdin.buffer.read()
magic, width, height, maximum, pixels = data.split(maxsplit=4)
width, height = int(width), int(height)
def rgb(x, y):
    i = 3 * (y * width + x)
    return pixels[i], pixels[i + 1], pixels[i + 2]
def is_blue(x, y):
    if not (0 <= x < width and 0 <= y < height):
        return False
    r, g, b = rgb(x, y)
    return b > 180 and r < 80
test = compile(condition, "condition", "eval")
count = 0
for y in range(height):
    for x in range(width):
        r, g, b = rgb(x, y)
        if eval(test):
            if mode == "first":
                print(x + left, y + top)
                sys.exit(0)
            count += 1
if mode == "first":
    sys.exit(1)
print(count)
' "$@"
}

# scan_region w h x y mode condition: scan_pixels over that region of the window.
scan_region() {
    import -window "$WINDOW" -crop "${1}x${2}+${3}+${4}" +repage -depth 8 ppm:- | scan_pixels "$3" "$4" "$5" "$6"
}

# Pixels in the Welcome window's area with the hue of its warnings (255, 191, 51), however faint.
warning_pixels() {
    scan_region 900 420 0 0 count "r > 100 and 70 * r < 100 * g < 80 * r and 100 * b < 30 * r"
}

# "Got it!" stands below the warnings, lower than the helper in lib.sh looks.
dismiss_warnings() {
    local button
    button=$(scan_region 500 500 0 0 first "(r, g, b) == (0x21, 0x3D, 0x6B)") || fail "no \"Got it!\" button"
    click_at $((${button% *} + 10)) $((${button#* } + 4))
    for _ in $(seq 50); do
        [ "$(warning_pixels)" -eq 0 ] && return 0
        sleep 0.2
    done
    fail "the Welcome window did not close"
}

# The Search window first stands at (0, 22), 300 wide and at least 120 high; a suggestion box under its name
# field covers (150, 100). Its left margin at (4, 100) lies outside "Unit Data", which a search may open.
open_search() {
    click_action 1
    wait_pixel 4 100 "$WINDOW_BACKGROUND"
}

close_search() {
    click_action 1
    wait_pixel 4 100 "!$WINDOW_BACKGROUND"
}

# Types into the name field, replacing what is there, and waits for the suggestions.
search_type() {
    click_at 100 79
    xdotool key --delay 60 ctrl+a BackSpace
    xdotool type --delay 60 "$1"
    wait_pixel 150 100 "!$WINDOW_BACKGROUND"
}

press_search() {
    wait_pixel 150 100 "$WINDOW_BACKGROUND"
    click_at 30 102
}

# The Filter window first opens at (10, 150) on "Budget" with ">"; the value field is under the conditions and
# "Filter" under the value. Its empty lower part at (110, 400) lies outside "Unit Data", which a search may open.
filter_budget_over() {
    click_action 2
    wait_pixel 110 400 "!$SCENE_BACKGROUND"
    click_at 110 246
    xdotool type --delay 60 "$1"
    click_at 60 265
    click_action 2
    wait_pixel 110 400 "$SCENE_BACKGROUND"
}

# Clicks "Export Reports" and waits until report.pdf is replaced; a thousand pages take a while.
export_report() {
    local before
    before=$(stat -c %y "$WORK/report.pdf" 2>/dev/null || true)
    click_action 3
    for _ in $(seq 240); do
        [ "$(stat -c %y "$WORK/report.pdf" 2>/dev/null || true)" != "$before" ] && return 0
        sleep 0.5
    done
    fail "no report was written"
}

report_pages() {
    pdfinfo "$WORK/report.pdf" | awk '/^Pages:/ { print $2 }'
}

# Window coordinates "x y" of a point well inside a plain blue sphere in the lower part of the window.
plain_unit() {
    scan_region 880 200 0 400 first \
        "is_blue(x, y) and is_blue(x - 4, y) and is_blue(x + 4, y) and is_blue(x, y - 3) and is_blue(x, y + 3)"
}

return_camera() {
    click_action 4
    wait_camera_still
    [ "$(last_camera_line)" = "$initial" ] || fail "Return camera gave $(last_camera_line), not $initial"
}

# --- wide: a thousand children, every text field hostile, a megabyte description, a broken line ---
start_on wide
# Lines end with CR alone, which the reader's line count does not see; the line number is left open.
expect_message "more than 1000 pairs, the rest is ignored; reading stopped after 1000 pairs"
expect_message 'nodesD.txt, line 904: the staff field "%n" is not a whole number; reading stopped'
[ "$(warning_pixels)" -gt 200 ] || fail "the Welcome window shows no warnings"
initial=$(last_camera_line)
dismiss_warnings

# Search finds a unit by its name with a format directive, and the camera flies to it.
open_search
search_type 'Unit 42 %s'
xdotool key Return
press_search
wait_camera_still
found=$(last_camera_line)
[ "$found" != "$initial" ] || fail "searching \"Unit 42 %s\" did not move the camera"

# A name longer than the field is cut when picked from the suggestions; the cut name finds nothing.
search_type 'A name of'
click_at 100 96
press_search
sleep 1
[ "$(last_camera_line)" = "$found" ] || fail "searching a cut name moved the camera"
close_search
return_camera

# Filter: the three units with budgets over a million, the 32-bit extremes among them.
filter_budget_over 1000000
export_report
[ "$(report_pages)" = 3 ] || fail "the filtered report has $(report_pages) pages, not 3"
pdftotext "$WORK/report.pdf" "$WORK/report.txt"
for text in "Root %s%n%x" "Director: Head %n%s%x" "Number of staff: 4294967295 members" \
    "Description: Desc_%s%n%x" "Минимум %n Отдел" "Director: Ольга %s"; do
    grep -qF -- "$text" "$WORK/report.txt" || fail "the report lacks \"$text\""
done

# CTRL + click adds a plain unit to the three.
zoom_to_root
unit=$(plain_unit) || fail "no plain unit on screen"
xdotool keydown ctrl
click_at $unit
xdotool keyup ctrl
export_report
[ "$(report_pages)" = 4 ] || fail "after CTRL + click the report has $(report_pages) pages, not 4"

# A plain click on another unit empties the selection and opens "Unit Data".
unit=$(plain_unit) || fail "no plain unit on screen"
click_at $unit
export_report
[ "$(report_pages)" = 1 ] || fail "after a plain click the report has $(report_pages) pages, not the blank one"

# From the initial view a rectangle takes in all 1000 units: those without details after the broken line,
# the name with a NUL byte and the megabyte description among them. The press starts right of the units,
# where no window can stand in the way.
return_camera
drag 880 590 20 150
export_report
[ "$(report_pages)" = 1000 ] || fail "the rectangle selected $(report_pages) units, not 1000"

# "Details" opens the table of all 1000 rows, the megabyte description among them, and frames go on. The
# summary box has grown left to show its long totals whole.
screenshot "$WORK/before-details.png"
details=$(scan_region 400 200 680 0 first "(r, g, b) == (0x21, 0x3D, 0x6B)") || fail "no \"Details\" button"
click_at $((${details% *} + 20)) $((${details#* } + 5))
sleep 1
screenshot "$WORK/after-details.png"
[ "$(differing_pixels "$WORK/before-details.png" "$WORK/after-details.png")" -gt 2000 ] ||
    fail "\"Details\" opened no table"
frames=$(wc -l <"$WORK/stdout")
sleep 1
[ "$(wc -l <"$WORK/stdout")" -gt $((frames + 5)) ] || fail "frames stalled with the table open"
return_camera
close_viewer || fail "closing the window exited with $?"

# --- deep: a chain 980 deep, a cycle, copies up to the placement limit, a megabyte number, a byte-order mark ---
start_on deep
expect_message 'nodes.txt, line 996: "9999999999999999999999999999999999999999..." is outside the signed 32-bit range; reading stopped after 995 pairs'
expect_message "unit 5 not attached below unit 970: unit 5 is already above it (a cycle of parent identifiers)"
expect_message "the tree would place more than 10000 units (repeated identifiers)"
expect_message "nodesD.txt, line 1: the file starts with a UTF-8 byte-order mark; reading stopped"
[ "$(warning_pixels)" -gt 200 ] || fail "the Welcome window shows no warnings"
initial=$(last_camera_line)
dismiss_warnings

# No unit has a name: no suggestions, and "Search" finds nothing.
open_search
click_at 100 79
xdotool type --delay 60 "Root"
xdotool key Return
click_at 30 102
sleep 1
[ "$(last_camera_line)" = "$initial" ] || fail "a search without names moved the camera"
close_search

# No unit has a budget to filter: the report of the empty selection is one blank page.
filter_budget_over 0
export_report
[ "$(report_pages)" = 1 ] || fail "the report of no units has $(report_pages) pages"

# A rectangle over the chain selects units without details; each still gets its page.
drag 880 590 20 150
export_report
[ "$(report_pages)" -gt 1 ] || fail "the rectangle over the chain selected $(report_pages) units"
return_camera
close_viewer || fail "closing the window exited with $?"
