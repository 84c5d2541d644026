#!/bin/sh
# Writes the release zips from built images, the same bytes for the same
# commit: files in a fixed order, every date the commit's (or
# SOURCE_DATE_EPOCH's), mode 644, no extra fields.
#   quarvelton-VERSION-win32.zip        the images, the readmes in Japanese
#                                       and English, the licence, the
#                                       notices, the changes, the build info
#   quarvelton-VERSION-win32-debug.zip  the same images before stripping,
#                                       with their symbols and debug
#                                       information, and the build info
#   SHA256SUMS                          of both
# Called by the win32 build's release_zip target at every build, so that the
# zips always name the checkout's commit; scripts/package.sh is the command
# for people.
#   make-zip.sh VERSION OUTDIR DLL EXE DEBUG-DLL DEBUG-EXE
set -eu
version=$1 out=$2 dll=$3 exe=$4 debugDll=$5 debugExe=$6
source=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null || echo 1767225600)
fi
name="quarvelton-$version-win32"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name" "$stage/$name-debug"

# Text for Windows users: CRLF line ends, the Japanese readme in code page 932.
crlf() { sed 's/\r$//; s/$/\r/'; }
buildinfo() {
    commit=$(git -C "$source" rev-parse HEAD 2>/dev/null || echo unknown)
    echo "quarvelton $version"
    echo
    echo "Built from commit $commit ($(TZ=UTC date -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC'))"
    git -C "$source" diff --quiet HEAD 2>/dev/null || echo "with changes not committed, which the bytes below do not stand for"
    echo "with these Debian packages:"
    echo
    for package in gcc-mingw-w64-i686-win32 g++-mingw-w64-i686-win32 gcc-mingw-w64-base binutils-mingw-w64-i686 \
        mingw-w64-i686-dev mingw-w64-common libz-mingw-w64-dev cmake zip; do
        printf '  %-26s %s\n' "$package" "$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || echo 'not installed')"
    done
    echo
    echo "The same commit built with the same packages gives the same bytes:"
    echo "SHA256SUMS beside the zips lists them."
}

cp "$dll" "$stage/$name/quarvelton.dll"
cp "$exe" "$stage/$name/quarvelton-host.exe"
sed "s/@VERSION@/$version/" "$source/docs/readme-ja.txt" | iconv -f UTF-8 -t CP932 | crlf >"$stage/$name/readme.txt"
sed "s/@VERSION@/$version/" "$source/docs/readme-en.txt" | crlf >"$stage/$name/readme-en.txt"
crlf <"$source/LICENSE" >"$stage/$name/LICENSE.txt"
crlf <"$source/docs/third-party-notices.txt" >"$stage/$name/THIRD-PARTY-NOTICES.txt"
crlf <"$source/docs/changes.txt" >"$stage/$name/CHANGES.txt"
buildinfo | crlf >"$stage/$name/BUILDINFO.txt"
cp "$debugDll" "$stage/$name-debug/quarvelton.dll"
cp "$debugExe" "$stage/$name-debug/quarvelton-host.exe"
cp "$stage/$name/BUILDINFO.txt" "$stage/$name-debug/BUILDINFO.txt"

for folder in "$name" "$name-debug"; do
    chmod 755 "$stage/$folder"
    chmod 644 "$stage/$folder"/*
    find "$stage/$folder" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
done
mkdir -p "$out"
rm -f "$out/$name.zip" "$out/$name-debug.zip"
# Zip keeps local times: UTC makes them the same on every machine.
(cd "$stage" && TZ=UTC zip -X -q "$out/$name.zip" "$name/" "$name/quarvelton.dll" "$name/quarvelton-host.exe" \
    "$name/readme.txt" "$name/readme-en.txt" "$name/LICENSE.txt" "$name/THIRD-PARTY-NOTICES.txt" \
    "$name/CHANGES.txt" "$name/BUILDINFO.txt")
(cd "$stage" && TZ=UTC zip -X -q "$out/$name-debug.zip" "$name-debug/" "$name-debug/quarvelton.dll" \
    "$name-debug/quarvelton-host.exe" "$name-debug/BUILDINFO.txt")
(cd "$out" && sha256sum "$name.zip" "$name-debug.zip" >SHA256SUMS)
echo "$out/$name.zip"
