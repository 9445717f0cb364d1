#!/usr/bin/env bash
# Installs what building, running and testing Varnok need on Debian 12, and fetches the icon font.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(build-essential cmake pkg-config libirrlicht-dev libimgui-dev libgl-dev libx11-dev libgtest-dev
    libhpdf-dev libstb-dev zlib1g-dev libre2-dev libcsv-dev fonts-dejavu-core fonts-liberation2 xvfb xdotool
    imagemagick poppler-utils clang libclang-rt-14-dev valgrind gdb)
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

# The icon font is free but not ours to commit: take it from its npm package.
font="$root/sample/fonts/fa-solid-900.ttf"
if [ ! -s "$font" ]; then
    echo "Fetching the icon font with npm"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    (cd "$work" && npm pack --silent @fortawesome/fontawesome-free@5.15.4 >/dev/null &&
        tar xzf fortawesome-fontawesome-free-5.15.4.tgz package/webfonts/fa-solid-900.ttf)
    mkdir -p "$(dirname "$font")"
    cp "$work/package/webfonts/fa-solid-900.ttf" "$font"
fi
