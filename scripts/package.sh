#!/bin/sh
# Sets up what is missing, builds the 32-bit module and host, and writes the
# release: dist/quarvelton-VERSION-win32.zip (the DLL, the host, a Japanese
# readme and the licence) and dist/SHA256SUMS beside it.
set -eu
cd "$(dirname "$0")/.."
[ "${QUARVELTON_SKIP_INSTALL:-}" = 1 ] || sh scripts/install-deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target release_zip
mkdir -p dist
cp build/win32/dist/*.zip build/win32/dist/SHA256SUMS dist/
ls -l dist
