# The environment every Wine program of the tests runs in, sourced by
# wine-run.sh and wine-session.sh: the build tree's own prefix, no debug
# channels, no .NET or Gecko installer, and no debugger, so that a program
# that crashes ends at once with a failure instead of waiting in winedbg;
# the Japanese locale, whose ANSI code page is 932.
: "${QUARVELTON_WINE_STATE:=$(cd "$(dirname "$0")/../.." && pwd)/build/win32/wine}"
export QUARVELTON_WINE_STATE
export WINEPREFIX="$QUARVELTON_WINE_STATE/prefix"
export WINEDEBUG=-all
# QUARVELTON_DLL_OVERRIDES adds overrides of a test's own (a DLL taken away).
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d${QUARVELTON_DLL_OVERRIDES:+;$QUARVELTON_DLL_OVERRIDES}"
export LC_ALL=ja_JP.UTF-8
