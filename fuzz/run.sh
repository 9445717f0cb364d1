#!/usr/bin/env bash
# Fuzzes the three data-file readers, the search suggestions' scan and the report's text path with libFuzzer,
# as many at once as the machine has cores, for the given number of seconds each (default 60), and fails when
# any finds a crash, a broken property, a leak or a hang.
#
#   fuzz/run.sh [seconds] [more libFuzzer options, e.g. -runs=10000000]
#
# The corpus grows in build-fuzz/corpus/<reader>, seeded from fuzz/corpus/<reader>; an input that fails
# is saved in build-fuzz/artifacts/<reader>/ and can be replayed with build-fuzz/fuzz/fuzz_<reader> <file>.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
shift || true
build=${VARNOK_FUZZ_BUILD:-$root/build-fuzz}

source "$root/scripts/compiler-cache.sh"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOK_FUZZ=ON \
    "${compiler_cache[@]}" >/dev/null
cmake --build "$build" --target fuzz_nodes fuzz_details fuzz_csv fuzz_search fuzz_report_text -j2 >/dev/null

# A nodes.txt of more than 1000 short pairs needs about 4000 bytes, a CSV file of more than 1000 rows about
# 6000; nodesD.txt lines need far fewer. The search takes names as long as a megabyte, and any one input must
# not take seconds, as a frame would. The report's texts must be long to show what a long name costs: a
# megabyte, with a second per input, which takes the report's pages well under a tenth of that and a path
# that converts whole texts several seconds.
declare -A max_len=([nodes]=8192 [details]=4096 [csv]=8192 [search]=1048576 [report_text]=1048576)
declare -A timeout=([nodes]=10 [details]=10 [csv]=10 [search]=2 [report_text]=1)
# Long inputs from the start rather than after a slow growth from short ones.
declare -A length_control=([nodes]=100 [details]=100 [csv]=100 [search]=100 [report_text]=0)
fuzz_one() {
    local reader=$1
    shift
    local corpus=$build/corpus/$reader artifacts=$build/artifacts/$reader log=$build/fuzz-$reader.log status=0
    rm -rf "$artifacts"
    mkdir -p "$corpus" "$artifacts"
    # Without allocation stacks in AddressSanitizer's reports each run is about half again as quick; replaying
    # a saved input (above) shows them.
    ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0} "$build/fuzz/fuzz_$reader" -max_total_time="$seconds" \
        -timeout="${timeout[$reader]}" -len_control="${length_control[$reader]}" -rss_limit_mb=2048 \
        -max_len="${max_len[$reader]}" -dict="$root/fuzz/$reader.dict" -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$@" "$corpus" "$root/fuzz/corpus/$reader" >"$log" 2>&1 || status=$?
    echo "$status" >"$log.status"
}

readers=(nodes details csv search report_text)
jobs=$(nproc)
for reader in "${readers[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    fuzz_one "$reader" "$@" &
done
wait

failed=0
for reader in "${readers[@]}"; do
    artifacts=$build/artifacts/$reader
    log=$build/fuzz-$reader.log
    status=$(cat "$log.status" 2>/dev/null || echo "?")
    runs=$(awk '/stat::number_of_executed_units:/ { print $2 }' "$log")
    rate=$(awk '/stat::average_exec_per_sec:/ { print $2 }' "$log")
    found=$(find "$artifacts" -type f | wc -l)
    echo "fuzz_$reader: ${runs:-?} executions (${rate:-?}/s), $found failing inputs, exit code $status"
    if [ "$status" != 0 ] || [ "$found" -ne 0 ]; then
        failed=1
        grep -E "ERROR|property broken|SUMMARY|Test unit written" "$log" | head -n 20 >&2 || true
        echo "full output: $log" >&2
    fi
done
exit $failed
