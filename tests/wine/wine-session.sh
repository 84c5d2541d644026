#!/bin/sh
# start: makes the build tree's Wine prefix once and starts an Xvfb display for
#        the tests; stop: ends that display and the prefix's wineserver.
# State lives in $QUARVELTON_WINE_STATE (default build/win32/wine).
set -eu
. "$(dirname "$0")/wine-env.sh"
mkdir -p "$QUARVELTON_WINE_STATE"

start_display() {
    if [ -f "$QUARVELTON_WINE_STATE/xvfb.pid" ] && kill -0 "$(cat "$QUARVELTON_WINE_STATE/xvfb.pid")" 2>/dev/null; then
        return
    fi
    rm -f "$QUARVELTON_WINE_STATE/display.num"
    # -displayfd picks a free display number and reports it once the server is up.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$QUARVELTON_WINE_STATE/display.num" \
        >"$QUARVELTON_WINE_STATE/xvfb.log" 2>&1 &
    echo $! >"$QUARVELTON_WINE_STATE/xvfb.pid"
    deadline=$(($(date +%s) + 120))
    while [ ! -s "$QUARVELTON_WINE_STATE/display.num" ]; do
        [ "$(date +%s)" -le $deadline ] || { echo "Xvfb did not start in 120 s" >&2; cat "$QUARVELTON_WINE_STATE/xvfb.log" >&2; exit 1; }
        sleep 0.1
    done
    echo ":$(cat "$QUARVELTON_WINE_STATE/display.num")" >"$QUARVELTON_WINE_STATE/display"
}

make_prefix() {
    [ -f "$WINEPREFIX/.quarvelton-ready" ] && return
    rm -rf "$WINEPREFIX"
    DISPLAY=$(cat "$QUARVELTON_WINE_STATE/display") wineboot --init >"$QUARVELTON_WINE_STATE/wineboot.log" 2>&1
    # Without a window manager, Wine's managed windows wait on every close.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.quarvelton-ready"
}

case "${1:-}" in
    start)
        start_display
        make_prefix
        ;;
    stop)
        wineserver -k 2>/dev/null || true
        if [ -f "$QUARVELTON_WINE_STATE/xvfb.pid" ]; then
            kill "$(cat "$QUARVELTON_WINE_STATE/xvfb.pid")" 2>/dev/null || true
            rm -f "$QUARVELTON_WINE_STATE/xvfb.pid" "$QUARVELTON_WINE_STATE/display" "$QUARVELTON_WINE_STATE/display.num"
        fi
        ;;
    *)
        echo "usage: $0 start|stop" >&2
        exit 2
        ;;
esac
