#!/bin/sh
# A folder tree with a link back up (sub/loop -> ..), walked with
# --recursive: each folder is taken once, by its identity, so the run ends
# with one output an image and one line for the link.
#   link-cycle-test.sh noise_image.exe
set -u
here=$(cd "$(dirname "$0")" && pwd)
: "${QUARVELTON_HOST:?}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }
mkdir -p "$work/in/sub"
"$here/wine-run.sh" "$1" "$work/in/a.bmp" 16 16 || fail "cannot make the input"
cp "$work/in/a.bmp" "$work/in/sub/b.bmp"
ln -s .. "$work/in/sub/loop"
timeout 60 "$here/wine-run.sh" "$QUARVELTON_HOST" run "$work/in" --recursive --out-dir "$work/out" --mode red \
    >"$work/stdout" 2>"$work/stderr"
status=$?
cat "$work/stdout" "$work/stderr"
[ $status -eq 0 ] || fail "exit status $status"
written=$(find "$work/out" -type f | sed "s|$work/out/||" | sort | tr '\n' ' ')
[ "$written" = "a.bmp sub/b.bmp " ] || fail "written: $written"
grep -q "loop.*reached again through a link" "$work/stderr" || fail "the link is not named"
echo "the link back up was taken once"
