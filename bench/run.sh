#!/usr/bin/env bash
# Builds Varnok and measures it under Xvfb at 1080 x 603: frame rate at the start view, while orbiting and in
# a close-up inside the organisation, time to the first frame and peak memory, for the organisation in the
# data folder (or for generated ones) and for an empty one; then the first organisation's frame rate in a
# close-up from above with the unit names shown and hidden.
# Usage: bench/run.sh [--data folder] [--units n]... [--build folder] [--runs n]
#   --units n   measure an organisation of n units of four levels made by scripts/make_sample.py instead of
#               the data folder; give it several times to see sizes side by side (1000 is the sample's own)
#   defaults: --data sample/, --build build/, --runs 3
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
data=$root/sample
build=$root/build
runs=3
sizes=()
while (($#)); do
    case $1 in
    --data) data=$(realpath "$2") ;;
    --units) sizes+=("$2") ;;
    --build) build=$(realpath -m "$2") ;;
    --runs) runs=$2 ;;
    *)
        echo "usage: $0 [--data folder] [--units n]... [--build folder] [--runs n]" >&2
        exit 2
        ;;
    esac
    shift 2
done

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build" >/dev/null

work=$(mktemp -d)
source "$root/scripts/xvfb.sh"
trap 'stop_xvfb; rm -rf "$work"' EXIT
# Every organisation gets the same fonts, so all runs draw the same windows.
with_fonts() {
    [ -d "$root/sample/fonts" ] && cp -r "$root/sample/fonts" "$1/"
    return 0
}
mkdir "$work/empty"
: >"$work/empty/nodes.txt"
: >"$work/empty/nodesD.txt"
with_fonts "$work/empty"

organisations=()
if ((${#sizes[@]})); then
    for size in "${sizes[@]}"; do
        python3 "$root/scripts/make_sample.py" --units "$size" --out "$work/units-$size"
        with_fonts "$work/units-$size"
        organisations+=("$work/units-$size")
    done
else
    [ -s "$data/nodes.txt" ] || {
        echo "no nodes.txt in $data" >&2
        exit 1
    }
    organisations+=("$data")
fi

start_xvfb
python3 "$root/bench/framerate.py" --runs "$runs" "$build/varnok" "$build/close_window" "$work/empty" \
    "${organisations[@]}"
