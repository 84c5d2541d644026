#!/bin/sh
# Ctrl-C in the middle of a run, as Wine delivers it (SIGINT becomes the
# console's Ctrl-C event): the run ends with status 130 and one line, and
# leaves neither OUT, nor its temporary file, nor a settings folder of its own.
#   interrupt-test.sh noise_image.exe
set -u
here=$(cd "$(dirname "$0")" && pwd)
: "${QUARVELTON_WINE_STATE:?}" "${QUARVELTON_HOST:?}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }
"$here/wine-run.sh" "$1" "$work/in.bmp" 4000 3000 || fail "cannot make the input"
temp="$QUARVELTON_WINE_STATE/prefix/drive_c/users/$(id -un)/Temp"
private_folders() { ls "$temp" 2>/dev/null | grep -c '^quarvelton-run-' ; }
before=$(private_folders)

"$here/wine-run.sh" "$QUARVELTON_HOST" run "$work/in.bmp" "$work/out.png" --mode red >"$work/stdout" 2>"$work/stderr" &
host=$!
i=0
while [ ! -e "$work/out.png.partial" ]; do
    i=$((i + 1))
    [ $i -le 300 ] || { kill "$host"; fail "the run never started writing"; }
    kill -0 "$host" 2>/dev/null || fail "the run ended before it could be interrupted: $(cat "$work/stderr")"
    sleep 0.1
done
kill -INT "$host"
wait "$host"
status=$?
cat "$work/stderr"
[ $status -eq 130 ] || fail "exit status $status, not 130"
[ ! -e "$work/out.png" ] || fail "OUT was written"
[ ! -e "$work/out.png.partial" ] || fail "the temporary file was left"
[ "$(wc -l <"$work/stderr")" -eq 1 ] && grep -q interrupted "$work/stderr" || fail "not one line saying so"
[ ! -s "$work/stdout" ] || fail "stdout: $(cat "$work/stdout")"
[ "$(private_folders)" -le "$before" ] || fail "a settings folder of the run's own was left in $temp"
echo "interrupted and cleaned up"
