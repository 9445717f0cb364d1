#!/usr/bin/env bash
# Test runs that start their virtual displays at the same moment each get a display of their own and keep it:
# end-to-end tests of several build folders, or of several people, run side by side on one machine. A test
# whose viewer has ended before it stops its display and removes its working folder all the same.
set -euo pipefail
source "$2/scripts/xvfb.sh"
runs=4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir "$out/displays" "$out/served"
for run in $(seq $runs); do
    (
        start_xvfb
        trap stop_xvfb EXIT
        echo "$DISPLAY" >"$out/displays/$run"
        # Hold the display until every run has one, then see that it is still there.
        for _ in $(seq 100); do
            [ "$(ls "$out/displays" | wc -l)" -eq $runs ] && break
            sleep 0.1
        done
        sleep 1
        xdotool getmouselocation >/dev/null 2>&1 && touch "$out/served/$run"
    ) &
done
wait

displays=$(cat "$out/displays"/* | sort -u | wc -l)
[ "$displays" -eq $runs ] || { echo "FAIL: $runs runs shared $displays displays" >&2; exit 1; }
served=$(ls "$out/served" | wc -l)
[ "$served" -eq $runs ] || { echo "FAIL: only $served of $runs displays stayed up" >&2; exit 1; }

(
    source "$2/tests/e2e/lib.sh"
    e2e_init /bin/true "$2" /bin/true
    echo "$XVFB_PID $WORK" >"$out/cleanup"
    true &
    VIEWER_PID=$!
    wait "$VIEWER_PID"
) || true
read -r xvfb work <"$out/cleanup"
! kill -0 "$xvfb" 2>/dev/null || { kill "$xvfb"; echo "FAIL: the display outlived its test" >&2; exit 1; }
[ ! -e "$work" ] || { rm -rf "$work"; echo "FAIL: the working folder outlived its test" >&2; exit 1; }
