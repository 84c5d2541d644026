#!/bin/sh
# Sets up what is missing, builds every preset and runs every test: the native
# unit tests (also on emulated older CPUs), the same under AddressSanitizer
# and UndefinedBehaviorSanitizer with a bounded run of the settings fuzzer,
# the built module, host and release zip under Wine; then writes the release
# into dist/ and checks that two checkouts build it byte for byte the same.
set -eu
cd "$(dirname "$0")/.."
[ "${QUARVELTON_SKIP_INSTALL:-}" = 1 ] || sh scripts/install-deps.sh

for preset in native native-asan win32; do
    echo "== $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done

echo "== release"
QUARVELTON_SKIP_INSTALL=1 sh scripts/package.sh
sh scripts/check-reproducible.sh
