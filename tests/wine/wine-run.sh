#!/bin/sh
# Runs a Windows program under Wine in the build tree's own prefix, with the
# environment of wine-env.sh and the display that wine-session.sh started.
. "$(dirname "$0")/wine-env.sh"
if [ -z "${DISPLAY:-}" ] && [ -f "$QUARVELTON_WINE_STATE/display" ]; then
    DISPLAY=$(cat "$QUARVELTON_WINE_STATE/display")
    export DISPLAY
fi
exec wine "$@"
