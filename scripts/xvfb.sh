# Shell helpers for running Varnok on a virtual X display. Source this file.

# Starts Xvfb on a free display and exports DISPLAY; the server stops when the calling shell exits.
# Xvfb picks the display itself and names it once it accepts connections, so test runs that start at the
# same moment never share a display. Without -noreset the server resets whenever its last client leaves,
# and a program connecting during that reset (the viewer, while xdotool polls for its window) is refused.
start_xvfb() {
    local number_file
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do
        if [ -s "$number_file" ]; then
            export DISPLAY=":$(head -n 1 "$number_file")"
            rm -f "$number_file"
            return 0
        fi
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$number_file"
    echo "Xvfb did not start" >&2
    return 1
}

stop_xvfb() {
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
}

# Prints the id of the first window whose name matches, waiting up to $2 seconds (default 30). The limit is
# time, not a number of polls: on a busy machine one xdotool call can take longer than the pause between polls.
wait_for_window() {
    local pattern=$1 deadline=$((SECONDS + ${2:-30})) id
    while [ "$SECONDS" -lt "$deadline" ]; do
        id=$(xdotool search --name "$pattern" 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}
