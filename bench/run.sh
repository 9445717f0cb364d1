#!/usr/bin/env bash
# Builds Varnok and measures it under Xvfb at 1080 x 603: frame rate at the start view and while orbiting,
# for the organisation in the data folder and for an empty one, time to the first frame and peak memory;
# then the organisation's frame rate in a close-up with the unit names shown and hidden.
# Usage: bench/run.sh [--data folder] [--build folder] [--runs n]   (defaults: sample/, build/, 3)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
data=$root/sample
build=$root/build
runs=3
while (($#)); do
    case $1 in
    --data) data=$(realpath "$2") ;;
    --build) build=$(realpath -m "$2") ;;
    --runs) runs=$2 ;;
    *)
        echo "usage: $0 [--data folder] [--build folder] [--runs n]" >&2
        exit 2
        ;;
    esac
    shift 2
done
[ -s "$data/nodes.txt" ] || {
    echo "no nodes.txt in $data" >&2
    exit 1
}

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build" >/dev/null

work=$(mktemp -d)
source "$root/scripts/xvfb.sh"
trap 'stop_xvfb; rm -rf "$work"' EXIT
# The empty organisation gets the same fonts, so both runs draw the same windows.
mkdir "$work/empty"
: >"$work/empty/nodes.txt"
: >"$work/empty/nodesD.txt"
[ -d "$data/fonts" ] && cp -r "$data/fonts" "$work/empty/"

start_xvfb
python3 "$root/bench/framerate.py" --runs "$runs" "$build/varnok" "$build/close_window" "$data" "$work/empty"
