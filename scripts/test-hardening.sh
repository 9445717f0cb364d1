#!/usr/bin/env bash
# The same tests again in a build with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/),
# a minute of fuzzing for each data-file reader and for the report's text path, and a start-up and shutdown
# under valgrind.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
"$root/scripts/build.sh" "$root/build-asan" -DVARNOK_SANITIZE=ON
# The end-to-end tests discard the viewer's standard error; its sanitizer reports are written here instead.
reports=$root/build-asan/sanitizer-reports
rm -rf "$reports"
status=0
# Unit and headless tests once; a failed end-to-end test once more (see scripts/test.sh).
ctest --test-dir "$root/build-asan" --output-on-failure -j2 -LE e2e || status=$?
ctest --test-dir "$root/build-asan" --output-on-failure -j2 -L e2e --repeat until-pass:2 || status=$?
if [ -n "$(ls -A "$reports" 2>/dev/null)" ]; then
    cat "$reports"/* >&2
    echo "The sanitizers reported errors in the end-to-end tests (above, and in $reports)." >&2
    exit 1
fi
[ "$status" -eq 0 ] || exit "$status"

"$root/fuzz/run.sh" 60
"$root/tests/e2e/valgrind_shutdown.sh" "$root/build/varnok"
