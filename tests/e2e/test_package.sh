#!/usr/bin/env bash
# The Debian package: scripts/package.sh packages the tested build; the package declares the library
# packages of what the program links and the report font, holds the program, the icon font and a valid
# desktop entry and no font we may not ship, and its unpacked copy, started from a folder holding only the
# data files, finds its own fonts and draws.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init "$@"
build=$(dirname "$VARNOK")

deb=$("$SOURCE_DIR/scripts/package.sh" "$build" | tail -n 1)
[ -f "$deb" ] || fail "scripts/package.sh printed \"$deb\", not a package"
version=$("$VARNOK" --version | cut -d' ' -f2)
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "varnok_${version}_${arch}.deb" ] || fail "the package is named $(basename "$deb")"
for field in Package:varnok Version:"$version" Architecture:"$arch"; do
    [ "$(dpkg-deb -f "$deb" "${field%%:*}")" = "${field#*:}" ] ||
        fail "${field%%:*} is \"$(dpkg-deb -f "$deb" "${field%%:*}")\""
done
for field in Maintainer Description Section; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
done

root=$WORK/unpacked
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/varnok
for file in usr/bin/varnok usr/share/varnok/fonts/fa-solid-900.ttf usr/share/doc/varnok/fa-solid-900.LICENSE.txt \
    usr/share/applications/varnok.desktop usr/share/icons/hicolor/scalable/apps/varnok.svg; do
    [ -s "$root/$file" ] || fail "the package has no $file; it holds: $(dpkg-deb -c "$deb" | awk '{ print $6 }')"
done
[ -x "$program" ] || fail "the packaged program is not executable"
! dpkg-deb -c "$deb" | grep -qi consolas || fail "the package holds a Consolas font"

# Each library the program links comes from a package the package depends on.
depends=$(dpkg-deb -f "$deb" Depends)
declared=$(tr ',|' '\n' <<<"$depends" | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | sort -u)
grep -qx fonts-liberation2 <<<"$declared" || fail "Depends does not name fonts-liberation2: $depends"
grep -qx fonts-dejavu-core <<<"$declared" || fail "Depends does not name fonts-dejavu-core: $depends"
needed=$(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }')
[ -n "$needed" ] || fail "objdump found no linked library in $program"
while read -r library; do
    path=$(ldd "$program" | awk -v name="$library" '$1 == name { print $3 }')
    [ -n "$path" ] || fail "ldd cannot find $library"
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null) ||
        fail "no package holds $path"
    package=$(head -n 1 <<<"$owner" | cut -d: -f1)
    grep -qx "$package" <<<"$declared" || fail "the program links $library from $package, which Depends lacks: $depends"
done <<<"$needed"

desktop=$root/usr/share/applications/varnok.desktop
if command -v desktop-file-validate >/dev/null; then
    report=$(desktop-file-validate "$desktop" 2>&1) || fail "the desktop entry is not valid: $report"
else
    echo "desktop-file-validate is not installed (desktop-file-utils); the desktop entry is checked by hand"
fi
# "Open with" in a file manager hands the viewer the folder or CSV file it was used on. No file type is
# claimed, so no folder or spreadsheet opens in the viewer unasked.
for line in Type=Application "Exec=varnok %f" Terminal=false Icon=varnok; do
    grep -qx "$line" "$desktop" || fail "the desktop entry lacks $line"
done
! grep -q "^MimeType=" "$desktop" || fail "the desktop entry claims file types: $(grep "^MimeType=" "$desktop")"

# The unpacked copy in a folder with the sample's data files and no fonts/: no font is reported missing, and
# the Welcome window and the organisation's blue spheres are drawn.
mkdir "$WORK/org"
cp "$SOURCE_DIR"/sample/nodes.txt "$SOURCE_DIR"/sample/nodesD.txt "$WORK/org/"
VARNOK=$program VIEWER_DIR=$WORK/org start_viewer
wait_for_frames
! grep -qi "font" "$WORK/stderr" || fail "the unpacked copy missed a font: $(viewer_said)"
! grep -q "nodes" "$WORK/stderr" || fail "the data files were not read: $(viewer_said)"
dismiss_welcome
sleep 0.5
region_pixels 1080 603 0 0
spheres=$(awk -F'[ ,:()]+' 'NR > 1 && $5 > 180 && $3 < 60 && $4 > 90 && $4 < 170 { n++ } END { print n + 0 }' "$WORK/region.txt")
[ "$spheres" -gt 300 ] || fail "only $spheres pixels of plain blue spheres"
close_viewer || fail "closing the window exited with $?"
