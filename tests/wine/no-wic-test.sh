#!/bin/sh
# A Windows without the Windows Imaging Component (Windows XP SP3 as it
# comes): with Wine's windowscodecs.dll taken away, a run fails in one line
# that names WIC and where XP gets it, and writes nothing.
#   no-wic-test.sh HOST SAMPLE.png
set -eu
host=$1 sample=$2
here=$(cd "$(dirname "$0")" && pwd)
: "${QUARVELTON_WINE_STATE:?}"
work="$QUARVELTON_WINE_STATE/no-wic-test"
rm -rf "$work"
mkdir -p "$work"
cp "$sample" "$work/in.png"
status=0
QUARVELTON_DLL_OVERRIDES="windowscodecs=d" "$here/wine-run.sh" "$host" run "$work/in.png" "$work/out.png" --mode red \
    2>"$work/err.txt" || status=$?
err=$(cat "$work/err.txt")
fail() { echo "$*: $err" >&2; exit 1; }
[ "$status" -ne 0 ] || fail "the run succeeded without the codecs"
[ "$(wc -l <"$work/err.txt")" -le 1 ] || fail "more than one line"
case $err in *"the Windows Imaging Component is missing or broken"*"Windows XP SP3"*) ;; *) fail "WIC is not named" ;; esac
[ ! -e "$work/out.png" ] || fail "an output was written"
rm -rf "$work"
echo "without WIC: $err"
