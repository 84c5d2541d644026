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
# Sends the run PID Ctrl-C once COMMAND... holds (within 120 s; WHY
# otherwise) and waits for it; its exit status in $status.
interrupt_when() {
    host=$1 why=$2
    shift 2
    deadline=$(($(date +%s) + 120))
    until "$@"; do
        [ "$(date +%s)" -le $deadline ] || { kill "$host"; fail "$why"; }
        kill -0 "$host" 2>/dev/null || fail "the run ended before it could be interrupted: $(cat "$work/stderr")"
        sleep 0.05
    done
    kill -INT "$host"
    wait "$host"
    status=$?
}
"$here/wine-run.sh" "$1" "$work/in.bmp" 4000 3000 || fail "cannot make the input"
temp="$QUARVELTON_WINE_STATE/prefix/drive_c/users/$(id -un)/Temp"
private_folders() { ls "$temp" 2>/dev/null | grep -c '^quarvelton-run-' ; }
before=$(private_folders)

"$here/wine-run.sh" "$QUARVELTON_HOST" run "$work/in.bmp" "$work/out.png" --mode red >"$work/stdout" 2>"$work/stderr" &
interrupt_when $! "the run never started writing" test -e "$work/out.png.partial"
cat "$work/stderr"
[ $status -eq 130 ] || fail "exit status $status, not 130"
[ ! -e "$work/out.png" ] || fail "OUT was written"
[ ! -e "$work/out.png.partial" ] || fail "the temporary file was left"
[ "$(wc -l <"$work/stderr")" -eq 1 ] && grep -q interrupted "$work/stderr" || fail "not one line saying so"
[ ! -s "$work/stdout" ] || fail "stdout: $(cat "$work/stdout")"
[ "$(private_folders)" -le "$before" ] || fail "a settings folder of the run's own was left in $temp"
echo "interrupted and cleaned up"

# A batch with a large file first and small ones after it, on several
# workers: the small ones are written while the large one is still being
# encoded, and after Ctrl-C their "wrote" lines are printed, in order.
mkdir "$work/batch"
# The large one a PNG, whose encoding takes seconds: made from noise with a
# saved mode outside 0-5, which leaves the pixels as they are.
mkdir "$work/keep" && printf 12 >"$work/keep/quarvelton.dat"
"$here/wine-run.sh" "$1" "$work/large.bmp" 5000 4000 || fail "cannot make the large input"
"$here/wine-run.sh" "$QUARVELTON_HOST" run "$work/large.bmp" "$work/batch/a-large.png" --dir "$work/keep" --quiet ||
    fail "cannot make the large PNG"
for n in 1 2 3; do "$here/wine-run.sh" "$1" "$work/batch/b-small$n.bmp" 32 32 || fail "cannot make a small input"; done
"$here/wine-run.sh" "$QUARVELTON_HOST" run "$work/batch" --out-dir "$work/out" --mode cyan --jobs 4 \
    >"$work/stdout" 2>"$work/stderr" &
both_written() { test -e "$work/out/b-small3.bmp" && test -e "$work/out/a-large.png.partial"; }
interrupt_when $! "the small outputs were never written beside the large one" both_written
cat "$work/stdout" "$work/stderr"
[ $status -eq 130 ] || fail "exit status $status, not 130"
[ ! -e "$work/out/a-large.png" ] && [ ! -e "$work/out/a-large.png.partial" ] || fail "the large output was left"
expected=$(for n in 1 2 3; do echo "wrote $work/out/b-small$n.bmp (cyan)"; done)
[ "$(tr -d '\r' <"$work/stdout")" = "$expected" ] || fail "stdout is not the small outputs' lines: $(cat "$work/stdout")"
echo "the outputs written before Ctrl-C were named"
