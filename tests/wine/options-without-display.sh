#!/bin/sh
# The host's options command with no X display to open the dialog on: it must
# fail, say why, and not claim a mode was chosen.
set -u
: "${QUARVELTON_WINE_STATE:?}" "${QUARVELTON_HOST:?}"
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT
. "$(dirname "$0")/wine-env.sh"
output=$(env -u DISPLAY timeout 60 wine "$QUARVELTON_HOST" options --dir "Z:$settings" 2>&1)
status=$?
echo "$output"
[ $status -ne 0 ] && [ $status -ne 124 ] || { echo "exit status $status" >&2; exit 1; }
case $output in
    *"no usable display"*) ;;
    *) echo "no reason given" >&2; exit 1 ;;
esac
case $output in
    *"mode:"*) echo "reported a mode" >&2; exit 1 ;;
esac
