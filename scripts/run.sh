#!/usr/bin/env bash
# Builds Varnok and runs it on the sample organisation. Without a display it runs the viewer under
# Xvfb for a few seconds and saves a screenshot of it instead.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"

cd "$root/sample"
if [ -n "${DISPLAY:-}" ]; then
    exec "$root/build/varnok" >/dev/null
fi

screenshot="$root/build/varnok-screenshot.png"
echo "No display (DISPLAY is not set): running Varnok under Xvfb for a few seconds."
source "$root/scripts/xvfb.sh"
trap stop_xvfb EXIT
start_xvfb
"$root/build/varnok" >/dev/null &
viewer=$!
window=$(wait_for_window "Varnok" 60)
sleep 5
import -window "$window" "$screenshot"
"$root/build/close_window" "$window"
status=0
wait "$viewer" || status=$?
echo "Screenshot of the viewer's window saved to $screenshot (viewer exit code $status)."
