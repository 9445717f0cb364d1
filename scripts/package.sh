#!/usr/bin/env bash
# Builds Varnok and makes its Debian package; prints the package's path on the last line.
#
#   scripts/package.sh [build folder]
#
# The folder defaults to build-release/, configured for a release build. A folder that is configured already
# keeps its settings, so a test can package the build it has just tested without building it again.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$root/build-release}")
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target varnok -j"$(nproc)" >/dev/null
packages=$build/packages
rm -rf "$packages"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$packages" >"$build/cpack.log" 2>&1 ||
    { cat "$build/cpack.log" >&2; exit 1; }
deb=$(find "$packages" -maxdepth 1 -name '*.deb')
if [ -z "$deb" ] || [ "$(wc -l <<<"$deb")" != 1 ]; then
    echo "cpack made no single .deb: ${deb:-none}" >&2
    exit 1
fi
echo "$deb"
