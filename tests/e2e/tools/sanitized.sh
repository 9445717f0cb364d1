#!/usr/bin/env bash
# Starts the program it is named after, from the folder above (<build>/sanitized/varnok starts <build>/varnok),
# with the sanitizers' options. A -DVARNOK_SANITIZE=ON build copies it there for the end-to-end tests.
#
# The scripts throw the viewer's standard error away, so every report goes to a file in
# <build>/sanitizer-reports/, which scripts/test.sh shows and fails on.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
name=$(basename "$0")
program=$here/../$name
reports=$here/../sanitizer-reports
mkdir -p "$reports"

# Mesa unloads its driver when the display closes: blocks the driver still points to from its own data then
# look lost, and LeakSanitizer can no longer name the code that allocated them, so no suppression could
# single them out. A preloaded library is never unloaded, which keeps those blocks reachable. The sanitizer
# runtime has to come first among preloaded libraries.
runtime=$(ldd "$program" | awk '/libasan/ { print $3 }')
driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1 || true)
export LD_PRELOAD="$runtime${driver:+:$driver}"
export ASAN_OPTIONS="detect_leaks=1:log_path=$reports/$name"
export UBSAN_OPTIONS="print_stacktrace=1:log_path=$reports/$name"
exec "$program" "$@"
