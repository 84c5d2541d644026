#!/bin/sh
# Runs a Windows program under Wine in the build tree's own prefix, with the
# Japanese ANSI code page and the display that wine-session.sh started.
here=$(cd "$(dirname "$0")" && pwd)
: "${QUARVELTON_WINE_STATE:=$here/../../build/win32/wine}"
export WINEPREFIX="$QUARVELTON_WINE_STATE/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=ja_JP.UTF-8
if [ -z "${DISPLAY:-}" ] && [ -f "$QUARVELTON_WINE_STATE/display" ]; then
    DISPLAY=$(cat "$QUARVELTON_WINE_STATE/display")
    export DISPLAY
fi
exec wine "$@"
