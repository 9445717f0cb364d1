# Helpers for end-to-end tests of the real binary. Source this file; call e2e_init with the test's
# arguments (the varnok binary, the source tree, the close_window tool).

e2e_init() {
    VARNOK=$(realpath "$1")
    SOURCE_DIR=$2
    CLOSE_WINDOW=$(realpath "$3")
    source "$SOURCE_DIR/scripts/xvfb.sh"
    WORK=$(mktemp -d)
    trap e2e_cleanup EXIT
    start_xvfb
}

e2e_cleanup() {
    # A viewer that has ended already must not keep the display and the folder alive.
    [ -z "${VIEWER_PID:-}" ] || kill "$VIEWER_PID" 2>/dev/null || true
    stop_xvfb
    rm -rf "$WORK"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Copies the named fixture files (paths relative to the source tree) into the working folder.
use_data() {
    for file in "$@"; do
        cp "$SOURCE_DIR/$file" "$WORK/"
    done
}

# Copies the two-unit organisation and the further fixture files named, starts the viewer on them and
# waits for its frames.
start_on_pair() {
    use_data tests/e2e/data/pair/nodes.txt tests/e2e/data/pair/nodesD.txt "$@"
    start_viewer
    wait_for_frames
}

# Seconds the viewer gets to open its window, and then to draw its first frame. The waits count time, not
# polls: on a busy machine one xdotool call can take longer than the pause between polls.
VIEWER_START_SECONDS=${VIEWER_START_SECONDS:-60}

# Starts the viewer with the arguments given, in $VIEWER_DIR or else the working folder; standard output goes
# to $WORK/stdout.
start_viewer() {
    (cd "${VIEWER_DIR:-$WORK}" && exec "$VARNOK" "$@" >"$WORK/stdout" 2>"$WORK/stderr") &
    VIEWER_PID=$!
    local deadline=$((SECONDS + VIEWER_START_SECONDS))
    while [ "$SECONDS" -lt "$deadline" ]; do
        WINDOW=$(xdotool search --name "Varnok" 2>/dev/null | head -n 1 || true)
        [ -n "$WINDOW" ] && return 0
        viewer_running || fail_ended "before its window appeared"
        sleep 0.1
    done
    fail "no window appeared within $VIEWER_START_SECONDS s; the viewer said: $(viewer_said)$(viewer_stacks)"
}

# Waits until the caption shows the frame rate, i.e. frames are being drawn.
wait_for_frames() {
    local deadline=$((SECONDS + VIEWER_START_SECONDS))
    while [ "$SECONDS" -lt "$deadline" ]; do
        xdotool getwindowname "$WINDOW" 2>/dev/null | grep -q "fps:" && return 0
        viewer_running || fail_ended "before its first frame"
        sleep 0.1
    done
    fail "the caption never showed the frame rate; the viewer said: $(viewer_said)$(viewer_stacks)"
}

# A viewer that ended is told apart from one that waits: the first gives its exit code or signal, the second
# where each of its threads stands.
viewer_running() {
    kill -0 "$VIEWER_PID" 2>/dev/null
}

# Fails saying how the viewer ended; $1 says when.
fail_ended() {
    local status=0 ending
    wait "$VIEWER_PID" || status=$?
    VIEWER_PID=""
    if [ "$status" -gt 128 ]; then
        ending="was ended by signal $((status - 128)) ($(kill -l "$status"))"
    else
        ending="exited with code $status"
    fi
    fail "the viewer $ending $1; it said: $(viewer_said)"
}

viewer_said() {
    tail -n 5 "$WORK/stderr"
}

viewer_stacks() {
    command -v gdb >/dev/null 2>&1 || return 0
    printf '\nwhere it waits:\n'
    timeout 60 gdb -p "$VIEWER_PID" -batch -ex 'thread apply all bt' 2>/dev/null | grep -E '^(Thread|#)' || true
}

# Colour of one pixel of the window as "r,g,b".
pixel() {
    local x=$1 y=$2
    import -window "$WINDOW" -crop "1x1+$x+$y" -depth 8 txt:- | tail -n 1 |
        sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}

screenshot() {
    import -window "$WINDOW" "$1"
}

# Asks the window to close and returns the viewer's exit code.
close_viewer() {
    "$CLOSE_WINDOW" "$WINDOW"
    local status=0
    for _ in $(seq 100); do
        kill -0 "$VIEWER_PID" 2>/dev/null || break
        sleep 0.1
    done
    wait "$VIEWER_PID" || status=$?
    VIEWER_PID=""
    return $status
}

# The last camera line the viewer printed.
last_camera_line() {
    tail -n 1 "$WORK/stdout"
}

# Distance of the last printed camera position from the point "x y z" (default the origin).
camera_distance() {
    local centre=${1:-"0 0 0"}
    last_camera_line | awk -v c="$centre" '{ split(c, o, " "); printf "%.1f\n", sqrt(($1-o[1])^2 + ($2-o[2])^2 + ($3-o[3])^2) }'
}

# Waits until the camera stops moving: the same line twice, half a second apart.
wait_camera_still() {
    local previous=""
    for _ in $(seq 60); do
        local current
        current=$(last_camera_line)
        [ -n "$current" ] && [ "$current" = "$previous" ] && return 0
        previous=$current
        sleep 0.5
    done
    fail "the camera never came to rest"
}

# Pixels of the window region "w h x y" as ImageMagick text, saved to $WORK/region.txt.
region_pixels() {
    import -window "$WINDOW" -crop "${1}x${2}+${3}+${4}" +repage -depth 8 txt:- >"$WORK/region.txt"
}

# Window coordinates "x y" of the first pixel of colour $5 (hex, like 213D6B) in region "w h x y".
find_colour() {
    region_pixels "$1" "$2" "$3" "$4"
    local match
    match=$(grep -m1 -i "#$5" "$WORK/region.txt" | cut -d: -f1)
    [ -n "$match" ] || return 1
    echo "$((${match%,*} + $3)) $((${match#*,} + $4))"
}

click_at() {
    xdotool mousemove --window "$WINDOW" "$1" "$2"
    sleep 0.2
    xdotool click 1
    sleep 0.4
}

# Closes the Welcome window with its "Got it!" button, the theme-coloured button in its column; warnings
# under the instructions push the button down.
dismiss_welcome() {
    local button=""
    for _ in $(seq 40); do
        button=$(find_colour 500 603 0 0 213D6B) && break
        sleep 0.5
    done
    [ -n "$button" ] || fail "no \"Got it!\" button"
    click_at $((${button% *} + 10)) $((${button#* } + 4))
}

# Drags a rectangle with the left button from ($1, $2) to ($3, $4). The GUI sees one pointer position per
# frame, so the press gets a frame of its own before the pointer moves: a press that arrived together with
# the first move would count where the pointer had moved to.
drag() {
    xdotool mousemove --window "$WINDOW" "$1" "$2"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.3
    for step in $(seq 10); do
        xdotool mousemove --window "$WINDOW" $(($1 + ($3 - $1) * step / 10)) $(($2 + ($4 - $2) * step / 10))
        sleep 0.1
    done
    sleep 0.3
    xdotool mouseup 1
    sleep 0.5
}

# Clicks action button n (1 "Search", 2 "Filter", 3 "Export Reports", 4 "Return camera") of the
# 1080 x 603 window.
click_action() {
    local height=$((603 * 10 / 126))
    click_at 980 $((603 - 20 - $1 * height + height / 2))
}

# Number of pixels that differ noticeably between two images.
differing_pixels() {
    compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 || true
}

# Wheel forward sixty notches over the scene: the camera comes to about 200 units from the root.
zoom_to_root() {
    xdotool mousemove --window "$WINDOW" 700 450
    xdotool click --repeat 60 --delay 10 4
    wait_camera_still
}

# Window coordinates "x y" of the child unit of the two-unit fixture: after zoom_to_root it is the
# rightmost blue sphere near the root at the centre.
find_child_unit() {
    region_pixels 400 200 340 200
    awk -F'[ ,:()]+' 'NR > 1 && $5 > 150 && $3 < 120 && $1 > x { x = $1; y = $2 }
        END { if (x > 220) print x + 340 - 3, y + 200 }' "$WORK/region.txt"
}

# Position of the two-unit fixture's child unit: a leaf on the first ring, at azimuth 0.
PAIR_CHILD="20.4623 -4.72398 0"
