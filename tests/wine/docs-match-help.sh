#!/bin/sh
# The host's page names exactly the options its --help gives (both come
# from the option table, the page by hand), and the memory cap it states is
# the one --help states.
#   docs-match-help.sh docs/host.md
set -u
here=$(cd "$(dirname "$0")" && pwd)
: "${QUARVELTON_HOST:?}"
fail() { echo "$*" >&2; exit 1; }
help=$("$here/wine-run.sh" "$QUARVELTON_HOST" --help | tr -d '\r') || fail "--help failed"
options() { grep -o -- '--[a-z][a-z-]*' | sort -u; }
page=$(options <"$1")
given=$(echo "$help" | options)
[ "$page" = "$given" ] || fail "the page and --help name other options:
$(printf '%s\n' "$page" >/tmp/page.$$; printf '%s\n' "$given" | diff /tmp/page.$$ -; rm -f /tmp/page.$$)"
cap=$(grep -o 'cap, [0-9]* MiB' "$1" | grep -o '[0-9]*')
# (The help is wrapped to the console's width: its words are compared, not its lines.)
echo "$help" | tr -s ' \n' '  ' | grep -q "more counts as $cap)" || fail "the page's memory cap ($cap MiB) is not the one --help gives"
echo "the page and --help agree"
