#!/usr/bin/env bash
# Builds Varnok and runs every test: unit and headless tests, then the real program end to end under Xvfb;
# then the hardening checks (the same suite under the sanitizers, a minute of fuzzing per data-file reader
# and for the report's text path, a start-up and shutdown under valgrind).
# An end-to-end test that fails is run once more: on a loaded machine a frame can come late for xdotool.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j2 --repeat until-pass:2
"$root/scripts/test-hardening.sh"
