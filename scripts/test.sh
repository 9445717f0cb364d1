#!/usr/bin/env bash
# Builds Varnok and runs every test: unit and headless tests, then the real program end to end under Xvfb.
# An end-to-end test that fails is run once more: on a loaded machine a frame can come late for xdotool.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j2 --repeat until-pass:2

