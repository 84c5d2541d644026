#!/bin/sh
# Builds the release from this checkout twice, in two folders of different
# names and depths, and fails unless the DLL, the EXE and the zip come out
# byte for byte the same.
set -eu
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
for copy in one "second/build from here"; do
    mkdir -p "$work/$copy"
    git ls-files -z | xargs -0 cp --parents -t "$work/$copy"
    (cd "$work/$copy" && cmake --preset win32 -DBUILD_TESTING=OFF >/dev/null &&
        cmake --build --preset win32 --target release_zip >/dev/null)
done
status=0
for file in quarvelton.dll quarvelton-host.exe dist/*.zip dist/SHA256SUMS; do
    for first in "$work/one/build/win32/"$file; do
        second="$work/second/build from here/build/win32/${first#"$work/one/build/win32/"}"
        if cmp "$first" "$second"; then
            echo "same: ${first#"$work/one/build/win32/"} $(sha256sum <"$first" | cut -c1-16)"
        else
            status=1
        fi
    done
done
exit $status
