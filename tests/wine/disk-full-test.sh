#!/bin/sh
# A disk that fills up mid-write: the run fails saying so, naming OUT, and
# leaves nothing on that disk. Needs a small tmpfs of its own, so root with
# the right to mount; skipped (77) elsewhere.
#   disk-full-test.sh noise_image.exe
set -u
here=$(cd "$(dirname "$0")" && pwd)
: "${QUARVELTON_WINE_STATE:?}" "${QUARVELTON_HOST:?}"
work=$(mktemp -d)
small="$work/small"
mkdir "$small"
if ! mount -t tmpfs -o size=2m tmpfs "$small" 2>/dev/null; then
    rm -rf "$work"
    echo "cannot mount a small tmpfs here: skipped"
    exit 77
fi
trap 'umount "$small"; rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }
"$here/wine-run.sh" "$1" "$work/in.bmp" 2000 1500 || fail "cannot make the input"
"$here/wine-run.sh" "$QUARVELTON_HOST" run "$work/in.bmp" "$small/out.png" --mode red 2>"$work/stderr"
status=$?
cat "$work/stderr"
[ $status -ne 0 ] || fail "exit status 0 on a full disk"
grep -q "cannot write .*out.png: the disk is full" "$work/stderr" || fail "the full disk is not named"
[ -z "$(ls -A "$small")" ] || fail "left on the disk: $(ls -A "$small")"
