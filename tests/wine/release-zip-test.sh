#!/bin/sh
# Installs the release zip as a user would, into a folder whose name holds
# code page 932 characters with a 0x5C ('\') trail byte (ソ is 83 5C, 表 is
# 95 5C), and uses it from there: the host loads the module beside it, runs
# it in one mode, and runs it again with the mode saved in a settings folder
# under that name, which the module opens through its 8-bit path. The readme
# must read as code page 932 with CRLF line ends.
#   release-zip-test.sh ZIP VERSION SAMPLE.png
set -eu
zip=$1 version=$2 sample=$3
here=$(cd "$(dirname "$0")" && pwd)
: "${QUARVELTON_WINE_STATE:?}"
root="$QUARVELTON_WINE_STATE/release-test"
rm -rf "$root"
folder="$root/色抽出ソフト表示"
mkdir -p "$folder"
unzip -q "$zip" -d "$folder"
installed="$folder/quarvelton-$version-win32"
fail() { echo "$*" >&2; exit 1; }

for file in quarvelton.dll quarvelton-host.exe readme.txt LICENSE.txt; do
    [ -s "$installed/$file" ] || fail "the zip has no $file"
done

readme=$(iconv -f CP932 -t UTF-8 "$installed/readme.txt") || fail "readme.txt is not code page 932"
lines=$(wc -l <"$installed/readme.txt")
crlf=$(grep -c "$(printf '\r')\$" "$installed/readme.txt" || true)
[ "$lines" -gt 20 ] && [ "$crlf" -eq "$lines" ] || fail "readme.txt: $crlf of $lines lines end in CRLF"
case $readme in *"quarvelton $version"*"色抽出"*"Windows XP SP3"*"MIT"*) ;; *) fail "readme.txt lacks its version, title, systems or licence" ;; esac
tr -d '\r' <"$installed/LICENSE.txt" | cmp -s - "$here/../../LICENSE" || fail "LICENSE.txt is not the licence"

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
