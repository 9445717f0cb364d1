#!/usr/bin/env bash
# A viewer that ends while opening its window is reported at once with its exit code or signal, not after the
# whole wait as a window that never came; one that waits is reported with where its threads stand.
set -euo pipefail
root=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Starts the stand-in viewer $1 through the harness with a short wait; prints what the harness failed with.
start_stand_in() {
    (
        source "$root/tests/e2e/lib.sh"
        VIEWER_START_SECONDS=3
        e2e_init "$1" "$root" /bin/true
        start_viewer
    ) 2>&1 && { echo "FAIL: the harness accepted a viewer without a window" >&2; exit 1; }
    true
}

cat >"$out/crashing" <<'EOF'
#!/bin/sh
echo "Irrlicht Engine version 1.8.5" >&2
kill -SEGV $$
EOF
cat >"$out/waiting" <<'EOF'
#!/bin/sh
echo "Irrlicht Engine version 1.8.5" >&2
exec sleep 600
EOF
chmod +x "$out/crashing" "$out/waiting"

started=$(date +%s)
said=$(start_stand_in "$out/crashing")
grep -qF "FAIL: the viewer was ended by signal 11 (SEGV) before its window appeared; it said: Irrlicht Engine" \
    <<<"$said" || { echo "FAIL: a crash at start-up was reported as: $said" >&2; exit 1; }
[ $(($(date +%s) - started)) -lt 30 ] || { echo "FAIL: the crash was reported only after the whole wait" >&2; exit 1; }

said=$(start_stand_in "$out/waiting")
grep -qF "FAIL: no window appeared within 3 s; the viewer said: Irrlicht Engine" <<<"$said" ||
    { echo "FAIL: a viewer without a window was reported as: $said" >&2; exit 1; }
if command -v gdb >/dev/null 2>&1; then
    grep -q "nanosleep" <<<"$said" || { echo "FAIL: no stacks of the waiting viewer in: $said" >&2; exit 1; }
fi
