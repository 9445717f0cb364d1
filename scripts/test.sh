#!/usr/bin/env bash
# Builds Varnok and runs every test: unit and headless tests, then the real program end to end under Xvfb;
# then the hardening checks (the same suite under the sanitizers, a minute of fuzzing per data-file reader,
# for the search suggestions and for the report's text path, a start-up and shutdown under valgrind).
# Unit and headless tests run once: one that fails is a fault. An end-to-end test that fails is run once more,
# because on a loaded machine a frame can come later than xdotool waits for it.
#
#   scripts/test.sh [--quick]
#
# --quick stops after the end-to-end tests, for day-to-day work: no sanitizer build, fuzzing or valgrind.
set -euo pipefail
quick=false
case "${1:-}" in
--quick) quick=true ;;
"") ;;
*)
    echo "usage: $0 [--quick]" >&2
    exit 2
    ;;
esac
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j2 -LE e2e
ctest --test-dir "$root/build" --output-on-failure -j2 -L e2e --repeat until-pass:2
if ! $quick; then
    "$root/scripts/test-hardening.sh"
fi
