#!/bin/sh
# A disk that fills up mid-write, for every output format, from an input
# with metadata to carry and one without: each run fails saying so, naming
# OUT; the file it was to replace stays byte for byte, and nothing else is
# left on that disk. Needs a small tmpfs of its own, so root with the right
# to mount; skipped (77) elsewhere.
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
# Noise compresses to nothing: every output is larger than the disk.
"$here/wine-run.sh" "$1" "$work/plain.bmp" 3000 2000 || fail "cannot make the input"
"$here/wine-run.sh" "$1" "$work/tagged.png" 3000 2000 || fail "cannot make the input with metadata"
printf 'the old file' >"$work/old"
for input in plain.bmp tagged.png; do
    for extension in png jpg tif bmp; do
        out="$small/old.$extension"
        cp "$work/old" "$out"
        "$here/wine-run.sh" "$QUARVELTON_HOST" run "$work/$input" "$out" --mode red --overwrite 2>"$work/stderr"
        status=$?
        cat "$work/stderr"
        what="$input to .$extension"
        [ $status -ne 0 ] || fail "$what: exit status 0 on a full disk"
        grep -q "cannot write .*old.$extension: the disk is full" "$work/stderr" || fail "$what: the full disk is not named"
        cmp -s "$work/old" "$out" || fail "$what: the file it was to replace was changed"
        [ "$(ls -A "$small")" = "old.$extension" ] || fail "$what: left on the disk: $(ls -A "$small")"
        rm "$out"
    done
done
# A new output leaves nothing at all.
"$here/wine-run.sh" "$QUARVELTON_HOST" run "$work/tagged.png" "$small/new.tif" --mode red 2>"$work/stderr"
[ $? -ne 0 ] || fail "exit status 0 on a full disk"
[ -z "$(ls -A "$small")" ] || fail "left on the disk: $(ls -A "$small")"
echo "every format: the full disk named, the old file kept, nothing left"
