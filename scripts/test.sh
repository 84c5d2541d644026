#!/bin/sh
# Sets up what is missing, builds every preset and runs every test: the native
# unit tests (also on emulated older CPUs), the same under AddressSanitizer
# and UndefinedBehaviorSanitizer with a bounded run of the settings fuzzer,
# the built module, host and release zip under Wine; then writes the release
# into dist/ and checks that two checkouts build it byte for byte the same.
#   sh scripts/test.sh                  every test once
#   sh scripts/test.sh --under-load N   every test N times in a row, with every
#                                       core kept busy by a load of its own
set -eu
cd "$(dirname "$0")/.."
rounds=1 load=0
if [ "${1:-}" = --under-load ]; then
    rounds=${2:?--under-load needs a number of rounds} load=1
fi
[ "${QUARVELTON_SKIP_INSTALL:-}" = 1 ] || sh scripts/install-deps.sh

if [ $load = 1 ]; then
    # One busy loop a core, at the tests' own priority, for as long as they run.
    spinners=""
    for _ in $(seq "$(nproc)"); do
        sh -c 'while :; do :; done' &
        spinners="$spinners $!"
    done
    trap 'kill $spinners 2>/dev/null' EXIT INT TERM
    echo "== $(nproc) cores kept busy"
fi

for preset in native native-asan win32; do
    echo "== $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    round=1
    while [ $round -le "$rounds" ]; do
        [ "$rounds" -eq 1 ] || echo "== $preset, round $round of $rounds"
        ctest --preset "$preset" || { echo "$preset failed in round $round of $rounds" >&2; exit 1; }
        round=$((round + 1))
    done
done

echo "== release"
QUARVELTON_SKIP_INSTALL=1 sh scripts/package.sh
sh scripts/check-reproducible.sh
