#!/usr/bin/env bash
# Starts the viewer on the sample organisation under valgrind's memcheck, lets it draw, closes the window and
# fails unless it exits 0 with no memory error and no block definitely or indirectly lost. Reports from inside
# Mesa and X11 are suppressed by tests/e2e/valgrind.supp, each entry with its reason.
#
#   tests/e2e/valgrind_shutdown.sh [varnok [close_window]]      (default: the programs in build/)
#
# valgrind's full report is left beside the program, in valgrind-shutdown.log.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
varnok=$(realpath "${1:-$root/build/varnok}")
close_window=$(realpath "${2:-$(dirname "$varnok")/close_window}")
log=$(dirname "$varnok")/valgrind-shutdown.log
source "$root/scripts/xvfb.sh"

work=$(mktemp -d)
viewer=""
cleanup() {
    [ -z "$viewer" ] || kill "$viewer" 2>/dev/null || true
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cp -r "$root/sample/." "$work/"
start_xvfb
(cd "$work" && exec valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
    --errors-for-leak-kinds=definite,indirect --error-exitcode=99 --keep-debuginfo=yes --num-callers=50 \
    --suppressions="$root/tests/e2e/valgrind.supp" --log-file="$log" "$varnok" >/dev/null 2>"$work/stderr") &
viewer=$!

# Everything runs tens of times slower under memcheck. A viewer that ended early is reported at once.
viewer_alive() {
    kill -0 "$viewer" 2>/dev/null && return 0
    local status=0
    wait "$viewer" || status=$?
    viewer=""
    fail "the viewer ended with $status before $1; its standard error: $(head -c 2000 "$work/stderr"); see $log"
}
window=""
deadline=$((SECONDS + 300))
while [ "$SECONDS" -lt "$deadline" ]; do
    window=$(xdotool search --name "Varnok" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    viewer_alive "its window appeared"
    sleep 0.1
done
[ -n "$window" ] || fail "no window appeared"
deadline=$((SECONDS + 300))
while [ "$SECONDS" -lt "$deadline" ]; do
    xdotool getwindowname "$window" 2>/dev/null | grep -q "fps:" && break
    viewer_alive "the caption showed the frame rate"
    sleep 0.5
done
# A few frames more, so the panels and the scene have each been drawn.
sleep 5
"$close_window" "$window"
status=0
wait "$viewer" || status=$?
viewer=""

sed -n '/LEAK SUMMARY/,/suppressed:/p;/ERROR SUMMARY/p' "$log" | sed 's/^==[0-9]*== //'
case $status in
0) echo "valgrind: no memory error and nothing lost at shutdown" ;;
99) fail "memcheck found errors or lost blocks; see $log" ;;
*) fail "the viewer exited with $status under valgrind; see $log" ;;
esac
