#!/bin/sh
# Installs the release zip as a user would, into a folder whose name holds
# code page 932 characters with a 0x5C ('\') trail byte (ソ is 83 5C, 表 is
# 95 5C), and uses it from there: the host loads the module beside it, runs
# it in one mode, and runs it again with the mode saved in a settings folder
# under that name, which the module opens through its 8-bit path. The zip
# holds exactly the files the readmes list; the Japanese readme reads as
# code page 932, and every text has CRLF line ends. The debug zip's images
# carry the shipped images' build ids.
#   release-zip-test.sh ZIP VERSION SAMPLE.png DEBUG-ZIP OBJDUMP
set -eu
zip=$1 version=$2 sample=$3 debugZip=$4 objdump=$5
here=$(cd "$(dirname "$0")" && pwd)
: "${QUARVELTON_WINE_STATE:?}"
root="$QUARVELTON_WINE_STATE/release-test"
rm -rf "$root"
folder="$root/色抽出ソフト表示"
mkdir -p "$folder"
unzip -q "$zip" -d "$folder"
installed="$folder/quarvelton-$version-win32"
fail() { echo "$*" >&2; exit 1; }

texts="readme.txt readme-en.txt LICENSE.txt THIRD-PARTY-NOTICES.txt CHANGES.txt BUILDINFO.txt"
expected=$(for file in quarvelton.dll quarvelton-host.exe $texts; do echo "quarvelton-$version-win32/$file"; done)
listed=$(unzip -Z1 "$zip" | grep -v '/$')
[ "$listed" = "$expected" ] || fail "the zip holds
$listed
where the readmes list
$expected"
for file in $texts; do
    lines=$(wc -l <"$installed/$file")
    crlf=$(grep -c "$(printf '\r')\$" "$installed/$file" || true)
    [ "$lines" -gt 5 ] && [ "$crlf" -eq "$lines" ] || fail "$file: $crlf of $lines lines end in CRLF"
done

readme=$(iconv -f CP932 -t UTF-8 "$installed/readme.txt") || fail "readme.txt is not code page 932"
case $readme in *"quarvelton $version"*"色抽出"*"Windows XP SP3"*"Pentium"*"Windows Imaging Component"*"MIT"*) ;;
    *) fail "readme.txt lacks its version, title, systems, CPUs, WIC or licence" ;; esac
case $(cat "$installed/readme-en.txt") in *"quarvelton $version"*"Windows XP SP3"*"Pentium"*"Windows Imaging Component"*"MIT"*) ;;
    *) fail "readme-en.txt lacks its version, systems, CPUs, WIC or licence" ;; esac
grep -q "^$version" "$installed/CHANGES.txt" || fail "CHANGES.txt has no entry for $version"
grep -q "Built from commit" "$installed/BUILDINFO.txt" || fail "BUILDINFO.txt names no commit"
tr -d '\r' <"$installed/LICENSE.txt" | cmp -s - "$here/../../LICENSE" || fail "LICENSE.txt is not the licence"
tr -d '\r' <"$installed/THIRD-PARTY-NOTICES.txt" | cmp -s - "$here/../../docs/third-party-notices.txt" ||
    fail "THIRD-PARTY-NOTICES.txt is not the notices"

# The debug images: the same build ids as the shipped ones, with symbols.
debug="$root/debug"
mkdir -p "$debug"
unzip -q "$debugZip" -d "$debug"
buildId() { "$objdump" -p "$1" | grep -o 'RSDS signature [0-9a-f]*'; }
for image in quarvelton.dll quarvelton-host.exe; do
    shipped=$(buildId "$installed/$image") unstripped=$(buildId "$debug/quarvelton-$version-win32-debug/$image")
    [ -n "$shipped" ] && [ "$shipped" = "$unstripped" ] || fail "$image: the debug image's build id is not the shipped one's"
    "$objdump" -h "$debug/quarvelton-$version-win32-debug/$image" | grep -q '\.debug_info' ||
        fail "$image: the debug image has no debug information"
done

cp "$sample" "$folder/sample.png"
host="$installed/quarvelton-host.exe"
"$here/wine-run.sh" "$host" --version | grep -q "quarvelton-host $version" || fail "--version does not say $version"
"$here/wine-run.sh" "$host" run "$folder/sample.png" "$folder/magenta.png" --mode magenta
mkdir -p "$installed/quarvelton-settings"
printf '4\r\n' >"$installed/quarvelton-settings/quarvelton.dat"
"$here/wine-run.sh" "$host" run "$folder/sample.png" "$folder/saved.png"
[ -s "$folder/magenta.png" ] || fail "no output"
cmp "$folder/magenta.png" "$folder/saved.png" || fail "the module did not read the mode saved under $installed"
cmp -s "$folder/sample.png" "$folder/saved.png" && fail "the output is the input"
rm -rf "$root"
echo "installed into $folder and ran from there"
