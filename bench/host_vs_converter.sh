#!/bin/sh
# The host end to end against a common command-line converter doing the
# nearest equivalent (red: (255, r, r)), in the same run: a 4096 x 4096
# photo-like PNG, a 24-megapixel BMP and a batch of 50 files in one host
# process against 50 converter runs; the PNG sizes; and the host's peak memory
# for the BMP against a 1 x 1 run. Needs a built win32 preset; installs
# Debian's imagemagick when it is missing.
#   sh bench/host_vs_converter.sh [WORKDIR]
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
work=${1:-/tmp/quarvelton-host-bench}
convert=/usr/bin/convert
if [ ! -x "$convert" ]; then
    if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends imagemagick >/dev/null
fi
mkdir -p "$work/batch-in" "$work/batch-out" "$work/magick-out"
export QUARVELTON_WINE_STATE="$root/build/win32/wine"
tests/wine/wine-session.sh start
host="tests/wine/wine-run.sh build/win32/quarvelton-host.exe"
# red: (255, r, r), as the host's red mode gives.
red() { "$convert" "$1" -channel R -separate +channel \( +clone -evaluate set 100% \) +swap \( -clone 1 \) -combine "$2"; }
now() { date +%s.%N; }
since() { awk -v start="$1" -v end="$(now)" 'BEGIN { printf "%.2f", end - start }'; }
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

[ -f "$work/photo.png" ] || "$convert" -size 4096x4096 -seed 1 plasma:fractal -depth 8 "$work/photo.png"
[ -f "$work/photo.bmp" ] || "$convert" -size 6000x4000 -seed 2 plasma:fractal -depth 8 -type truecolor BMP3:"$work/photo.bmp"
[ -f "$work/one.png" ] || "$convert" -size 1x1 xc:gray "$work/one.png"
if [ ! -f "$work/batch-in/49.png" ]; then
    for i in $(seq 0 49); do "$convert" -size 1024x768 -seed "$i" plasma:fractal -depth 8 "$work/batch-in/$i.png"; done
fi

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores; $("$convert" -version | head -1)"
for input in photo.png photo.bmp; do
    out=$(echo "$input" | sed 's/\./-red./')
    t=$(now); $host run "Z:$work/$input" "Z:$work/host-$out" --mode red >/dev/null; h=$(since "$t")
    t=$(now); red "$work/$input" "$work/magick-$out"; m=$(since "$t")
    echo "$input: host ${h}s, converter ${m}s"
done
echo "PNG size for the 4096 x 4096 image: host $(stat -c %s "$work/host-photo-red.png"), converter $(stat -c %s "$work/magick-photo-red.png") bytes"
t=$(now)
# shellcheck disable=SC2046 # one argument per file
$host run $(for i in $(seq 0 49); do echo "Z:$work/batch-in/$i.png"; done) --out-dir "Z:$work/batch-out" --mode red >/dev/null
h=$(since "$t")
t=$(now)
for i in $(seq 0 49); do red "$work/batch-in/$i.png" "$work/magick-out/$i.png"; done
m=$(since "$t")
echo "batch of 50 1024 x 768 PNGs: host ${h}s in one process, converter ${m}s in 50 runs"
# shellcheck disable=SC2086 # $host is a command and its first argument
echo "peak memory (KiB): 24-megapixel BMP $(peak $host run "Z:$work/photo.bmp" "Z:$work/host-photo-red.bmp" --mode red), 1 x 1 $(peak $host run "Z:$work/one.png" "Z:$work/one-red.png" --mode red)"
