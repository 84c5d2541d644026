#!/bin/sh
# Retakes docs/options-dialog.png: the module's options dialog, opened by our
# host inside Wine's virtual desktop (which draws the caption bar) under Xvfb.
# Needs the win32 build and ImageMagick's `import`.
set -eu
cd "$(dirname "$0")/.."
state=$(mktemp -d)
trap 'QUARVELTON_WINE_STATE=$state tests/wine/wine-session.sh stop; rm -rf "$state"' EXIT
export QUARVELTON_WINE_STATE="$state"
# The prefix is the build tree's; only the display is new.
mkdir -p "$state" && ln -s "$(pwd)/build/win32/wine/prefix" "$state/prefix"
tests/wine/wine-session.sh start
display=$(cat "$state/display")
mkdir -p "$state/settings"
printf '3\n' >"$state/settings/quarvelton.dat"
tests/wine/wine-run.sh explorer /desktop=quarvelton,480x300 \
    build/win32/quarvelton-host.exe options --dir "$state/settings/" &
sleep 6
import -display "$display" -window root -crop 480x300+0+0 -trim docs/options-dialog.png
echo "wrote docs/options-dialog.png"
