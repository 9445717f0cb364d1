#!/usr/bin/env bash
# Installs what building, running, testing and packaging Varnok need on Debian 12, and fetches the icon font.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(build-essential cmake pkg-config libirrlicht-dev libimgui-dev libgl-dev libx11-dev libgtest-dev
    libhpdf-dev libstb-dev zlib1g-dev libre2-dev libcsv-dev fonts-dejavu-core fonts-liberation2 xvfb xdotool
    imagemagick poppler-utils clang libclang-rt-14-dev valgrind gdb dpkg-dev file desktop-file-utils ccache)
command -v npm >/dev/null 2>&1 || packages+=(npm)
missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The icon font is free (SIL OFL) but not ours to commit: take it from its npm package, with the licence
# that the installed program ships beside it.
font="$root/sample/fonts/fa-solid-900.ttf"
licence="$root/sample/fonts/fa-solid-900.LICENSE.txt"
if [ ! -s "$font" ] || [ ! -s "$licence" ]; then
    echo "Fetching the icon font with npm"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    (cd "$work" && npm pack --silent @fortawesome/fontawesome-free@5.15.4 >/dev/null &&
        tar xzf fortawesome-fontawesome-free-5.15.4.tgz package/webfonts/fa-solid-900.ttf package/LICENSE.txt)
    mkdir -p "$(dirname "$font")"
    cp "$work/package/webfonts/fa-solid-900.ttf" "$font"
    cp "$work/package/LICENSE.txt" "$licence"
fi
