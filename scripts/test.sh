#!/bin/sh
# Sets up what is missing, builds every preset and runs every test: the native
# unit tests, the same under AddressSanitizer and UndefinedBehaviorSanitizer
# with a bounded run of the settings fuzzer, and the built module under Wine.
set -eu
cd "$(dirname "$0")/.."
[ "${QUARVELTON_SKIP_INSTALL:-}" = 1 ] || sh scripts/install-deps.sh

for preset in native native-asan win32; do
    echo "== $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done
