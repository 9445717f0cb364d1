#!/usr/bin/env bash
# The command line: help and version on standard output, one line of usage on standard error for what cannot
# be opened. Started from another folder with the organisation's folder named, the viewer shows that
# organisation and names it in the caption; F12 then saves a picture of the whole window, GUI included, in
# the folder it was started from, under a new name each time. Started on a CSV file of the same organisation,
# it names the file and shows the same units with the same data. Started on nothing it can read, it says how
# to open an organisation.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"

# Runs the viewer with the arguments given, without a window; sets STATUS, OUT and ERR.
run_without_window() {
    STATUS=0
    "$VARNOK" "$@" >"$WORK/out" 2>"$WORK/err" || STATUS=$?
    OUT=$(cat "$WORK/out")
    ERR=$(cat "$WORK/err")
}

# Starts the viewer from $WORK/here on what $1 names (a path relative to it), checks that the caption ends
# with $2 and that standard error says nothing with $3 in it, opens "Unit Data" on the root and takes a
# screenshot into $4 once the camera is still.
open_and_show_root() {
    VIEWER_DIR=$WORK/here start_viewer "$1"
    wait_for_frames
    caption=$(xdotool getwindowname "$WINDOW")
    grep -q "^Varnok Engine \[.*\] fps: [0-9-]* - $2\$" <<<"$caption" || fail "the caption is \"$caption\""
    ! grep -q "$3" "$WORK/stderr" || fail "$1 was not read cleanly: $(viewer_said)"
    dismiss_welcome
    xdotool mousemove --window "$WINDOW" 700 450
    # Down opens "Unit Data" on the root: there is an organisation.
    xdotool key Down
    sleep 0.5
    [ "$(pixel 100 66)" != "0,0,15" ] || fail "Down opened no unit: the organisation of $1 was not shown"
    wait_camera_still
    screenshot "$4"
}

run_without_window --help
[ "$STATUS" = 0 ] && [ -z "$ERR" ] || fail "--help exited with $STATUS and said: $ERR"
grep -qF "usage: varnok [--max-units N] [FOLDER | FILE.csv]" <<<"$OUT" || fail "--help printed: $OUT"
run_without_window --version
[ "$STATUS" = 0 ] && grep -qE "^varnok [0-9]+\.[0-9]+\.[0-9]+$" <<<"$OUT" || fail "--version: $STATUS, $OUT"

mkdir "$WORK/org" "$WORK/here"
touch "$WORK/units.txt"
for refused in "--fast" "$WORK/nowhere" "$WORK/nowhere.csv" "$WORK/units.txt" "$WORK/org $WORK/org"; do
    # shellcheck disable=SC2086 # the last case is two arguments
    run_without_window $refused
    [ "$STATUS" = 2 ] || fail "\"$refused\" exited with $STATUS"
    [ -z "$OUT" ] && [ "$(wc -l <"$WORK/err")" = 1 ] || fail "\"$refused\" printed: $OUT / $ERR"
    grep -q "usage: varnok" <<<"$ERR" || fail "\"$refused\" said: $ERR"
done

cp "$SOURCE_DIR"/tests/e2e/data/small/nodes*.txt "$WORK/org/"
open_and_show_root ../org org nodes "$WORK/folder-root.png"

xdotool key F12
sleep 1
xdotool key F12
for _ in $(seq 50); do
    [ "$(find "$WORK/here" -name 'varnok-*.png' | wc -l)" -ge 2 ] && break
    sleep 0.1
done
mapfile -t pictures < <(find "$WORK/here" -name 'varnok-*.png' | sort)
[ "${#pictures[@]}" = 2 ] || fail "F12 twice saved: ${pictures[*]:-nothing} (files: $(ls "$WORK/here" "$WORK/org"))"
for picture in "${pictures[@]}"; do
    [[ $(basename "$picture") =~ ^varnok-[0-9]{8}-[0-9]{6}(-2)?\.png$ ]] || fail "picture named $picture"
done
geometry=$(xdotool getwindowgeometry --shell "$WINDOW" | grep -E '^(WIDTH|HEIGHT)=' | cut -d= -f2 | paste -sd' ')
[ "$(identify -format '%w %h' "${pictures[0]}")" = "$geometry" ] ||
    fail "the picture is $(identify -format '%w %h' "${pictures[0]}"), the window $geometry"
# The picture is what the window shows, windows and buttons included. The status line, in the strip of 20
# pixels under the buttons, appears after the picture is taken; above it only the ring around the unit the
# camera flew to, which goes two seconds after the flight, may differ.
screenshot "$WORK/window.png"
for image in "${pictures[0]}" "$WORK/window.png"; do
    convert "$image" -gravity south -chop 0x20 +repage "$image.above.png"
done
differing=$(differing_pixels "${pictures[0]}.above.png" "$WORK/window.png.above.png")
[ "$differing" -lt 1000 ] || fail "$differing pixels of the picture differ from the window above the status line"
close_viewer || fail "closing the window exited with $?"

# The same four units as one CSV file, names with their blanks, semicolons as a spreadsheet in some locales
# writes them.
mkdir "$WORK/sheets"
printf '%s\r\n' "ID;Parent;Name;Head;Staff;Budget;Expenses;Income;Loss;Description;Achievements" \
    "1;0;Head Office;Anna Berg;12;1500.7;900;2000.5;-20.9;Central;Growth" \
    "2;1;Sales;Ivan Petrov;5;300;200;400;10;Selling;Record_year" \
    "3;1;Отдел кадров;Olga Smirnova;3;100.5;90;0;5;People;Hiring" \
    "4;2;Team %s%n;Ole Nord;2;50;40;30;-5;Odd;Tests" >"$WORK/sheets/small.csv"
open_and_show_root ../sheets/small.csv small.csv small.csv "$WORK/csv-root.png"
# "Unit Data" on the root and the spheres below it look as they did from the text files: the same steps draw
# the same pixels, and one letter of a name differs by about 50.
differing=$(differing_pixels "$WORK/folder-root.png" "$WORK/csv-root.png")
[ "$differing" -lt 10 ] || fail "$differing pixels differ between the CSV file's organisation and the folder's"
close_viewer || fail "closing the window exited with $?"

# Started without arguments from a folder without data files, as the desktop's menu starts it in the home
# folder: the viewer says how to open an organisation.
VIEWER_DIR=$WORK/here start_viewer
wait_for_frames
grep -q "There are no units to show. To open an organisation" "$WORK/stderr" ||
    fail "nothing said how to open an organisation: $(viewer_said)"
close_viewer || fail "closing the window exited with $?"

# A folder that lists more units than the table holds: the viewer says how many there are and the command
# that opens them all, with the folder as a shell takes it.
mkdir "$WORK/big org"
for id in $(seq 1001); do echo "$id $((id == 1 ? 0 : 1))"; done >"$WORK/big org/nodes.txt"
: >"$WORK/big org/nodesD.txt"
VIEWER_DIR=$WORK/here start_viewer "../big org"
wait_for_frames
grep -q "Only 1000 of the 1001 units in the file are shown" "$WORK/stderr" ||
    fail "nothing said that units were left out: $(viewer_said)"
grep -qx "varnok --max-units 1001 '../big org'" "$WORK/stderr" ||
    fail "no command to open every unit: $(viewer_said)"
close_viewer || fail "closing the window exited with $?"
