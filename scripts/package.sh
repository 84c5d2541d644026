#!/bin/sh
# Sets up what is missing, builds the 32-bit module and host, and writes the
# release: dist/quarvelton-VERSION-win32.zip (the DLL, the host, the readmes,
# the licence and the notices), its debug zip and dist/SHA256SUMS beside them.
# With QUARVELTON_SIGN_CERT and QUARVELTON_SIGN_KEY set, both images in the
# zip are signed with that key (scripts/sign-release.sh says how); without
# them, the zip is the build's own, unsigned and byte-reproducible.
set -eu
cd "$(dirname "$0")/.."
[ "${QUARVELTON_SKIP_INSTALL:-}" = 1 ] || sh scripts/install-deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target release_zip
mkdir -p dist
if [ -n "${QUARVELTON_SIGN_CERT:-}${QUARVELTON_SIGN_KEY:-}" ]; then
    sh scripts/sign-release.sh build/win32 "$PWD/dist"
else
    cp build/win32/dist/*.zip build/win32/dist/SHA256SUMS dist/
fi
ls -l dist
