#!/bin/sh
# Writes the release zip from built images, the same bytes for the same
# inputs: files in a fixed order, every date the commit's (or
# SOURCE_DATE_EPOCH's), mode 644, no extra fields. Called by the win32
# build's release_zip target; scripts/package.sh is the command for people.
#   make-zip.sh VERSION OUTDIR quarvelton.dll quarvelton-host.exe
set -eu
version=$1 out=$2 dll=$3 exe=$4
source=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null || echo 1767225600)
fi
name="quarvelton-$version-win32"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"

cp "$dll" "$stage/$name/quarvelton.dll"
cp "$exe" "$stage/$name/quarvelton-host.exe"
# Users of such plug-ins read text in code page 932 with CRLF line ends.
sed "s/@VERSION@/$version/" "$source/docs/readme-ja.txt" | iconv -f UTF-8 -t CP932 | sed 's/$/\r/' >"$stage/$name/readme.txt"
sed 's/$/\r/' "$source/LICENSE" >"$stage/$name/LICENSE.txt"

chmod 755 "$stage/$name"
chmod 644 "$stage/$name"/*
find "$stage/$name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
mkdir -p "$out"
rm -f "$out/$name.zip"
# Zip keeps local times: UTC makes them the same on every machine.
(cd "$stage" && TZ=UTC zip -X -q "$out/$name.zip" "$name/" "$name/quarvelton.dll" "$name/quarvelton-host.exe" \
    "$name/readme.txt" "$name/LICENSE.txt")
(cd "$out" && sha256sum "$name.zip" >SHA256SUMS)
echo "$out/$name.zip"
