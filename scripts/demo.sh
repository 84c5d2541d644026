#!/bin/sh
# Sets up what is missing, builds the module and its host, and runs the real
# module under Wine over a generated colour chart in all six modes. Writes the
# six images and a contact sheet into out/demo/.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
[ "${QUARVELTON_SKIP_INSTALL:-}" = 1 ] || sh scripts/install-deps.sh

for preset in native win32; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

out="$root/out/demo"
mkdir -p "$out/settings"
export QUARVELTON_WINE_STATE="$root/build/win32/wine"
tests/wine/wine-session.sh start
trap 'tests/wine/wine-session.sh stop' EXIT

build/native/demo/make_chart "$out/chart.png"
sheet="original=$out/chart.png"
for mode in red green blue cyan magenta yellow; do
    tests/wine/wine-run.sh build/win32/quarvelton-host.exe run "$out/chart.png" "$out/$mode.png" \
        --dir "$out/settings/" --mode "$mode" >/dev/null
    sheet="$sheet $mode=$out/$mode.png"
    if [ "$mode" = blue ]; then
        sheet="$sheet ="  # an empty cell: the inks go on the second row, under the lights
    fi
done
# shellcheck disable=SC2086 # one argument per cell
build/native/demo/contact_sheet "$out/contact-sheet.png" $sheet
echo "six images and contact-sheet.png are in $out"
