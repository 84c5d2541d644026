#!/bin/sh
# The host end to end against the common command-line converters, side by
# side in one run. ImageMagick doing the nearest equivalent of the red mode
# ((255, r, r)):
# a batch of 50 photo-like 1024 x 768 PNGs (one host process against the
# converter run 50 times, and 8 at a time through xargs -P8), --mode all
# against one mode on a 4096 x 4096 PNG, one 4096 x 4096 PNG and a
# 24-megapixel BMP, PNG sizes on smooth and noisy images, and peak memory.
# Then libvips, the converter picked for speed, on one 8192 x 8192 PNG, one
# 8192 x 8192 JPEG, 50 and 400 PNGs of 1024 x 768, and peak memory.
# Each time is the fastest of ROUNDS (default 3). Needs a built win32
# preset; installs Debian's imagemagick and libvips-tools when missing.
# PEERS=vips runs the libvips part only.
#   sh bench/host_vs_converter.sh [WORKDIR]
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
work=${1:-/tmp/quarvelton-host-bench}
rounds=${ROUNDS:-3}
convert=/usr/bin/convert vips=/usr/bin/vips
peers=${PEERS:-imagemagick vips}
if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi
for package in imagemagick:$convert libvips-tools:$vips; do
    if [ ! -x "${package#*:}" ]; then
        $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${package%%:*}" >/dev/null
    fi
done
mkdir -p "$work/batch-in"
export QUARVELTON_WINE_STATE="$root/build/win32/wine"
tests/wine/wine-session.sh start
host="tests/wine/wine-run.sh build/win32/quarvelton-host.exe"
# red: (255, r, r), as the host's red mode gives.
red() { "$convert" "$1" -channel R -separate +channel \( +clone -evaluate set 100% \) +swap \( -clone 1 \) -combine "$2"; }
now() { date +%s.%N; }
# The fastest of $rounds runs of "$@", in seconds.
best() {
    fastest=""
    for _ in $(seq "$rounds"); do
        t=$(now)
        "$@" >/dev/null 2>&1
        s=$(awk -v start="$t" -v end="$(now)" 'BEGIN { printf "%.2f", end - start }')
        fastest=$(awk -v a="$s" -v b="$fastest" 'BEGIN { print (b == "" || a < b) ? a : b }')
    done
    echo "$fastest"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

[ -f "$work/photo.png" ] || "$convert" -size 4096x4096 -seed 1 plasma:fractal -depth 8 "$work/photo.png"
[ -f "$work/photo.bmp" ] || "$convert" -size 6000x4000 -seed 2 plasma:fractal -depth 8 -type truecolor BMP3:"$work/photo.bmp"
[ -f "$work/smooth.png" ] || "$convert" -size 2048x2048 -seed 3 plasma:fractal -blur 0x2 -depth 8 "$work/smooth.png"
[ -f "$work/noisy.png" ] || "$convert" -size 2048x2048 -seed 4 plasma:fractal -attenuate 0.6 +noise Gaussian -depth 8 "$work/noisy.png"
if [ ! -f "$work/batch-in/49.png" ]; then
    for i in $(seq 0 49); do "$convert" -size 1024x768 -seed "$i" plasma:fractal -depth 8 "$work/batch-in/$i.png"; done
fi

batch_host() { rm -rf "$work/batch-out"; $host run "Z:$work/batch-in" --out-dir "Z:$work/batch-out" --mode red "$@"; }
batch_xargs() {
    rm -rf "$work/magick-out" && mkdir -p "$work/magick-out"
    for i in $(seq 0 49); do echo "$i"; done | xargs -P8 -I@ "$convert" "$work/batch-in/@.png" -channel R -separate \
        +channel \( +clone -evaluate set 100% \) +swap \( -clone 1 \) -combine "$work/magick-out/@.png"
}
batch_serial() { for i in $(seq 0 49); do red "$work/batch-in/$i.png" "$work/magick-out/$i.png"; done; }

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) logical processors;" \
     "$(wine --version 2>/dev/null); $("$convert" -version | head -1 | cut -d' ' -f2-3); fastest of $rounds"
if echo "$peers" | grep -q imagemagick; then
h=$(best batch_host); h1=$(best batch_host --jobs 1); x=$(best batch_xargs); s=$(best batch_serial)
echo "50 PNGs of 1024 x 768, red: host ${h} s in one process (${h1} s with --jobs 1); converter ${x} s through" \
     "xargs -P8, ${s} s in 50 runs: $(ratio "$h" "$x")x and $(ratio "$h" "$s")x (goals 0.8x, 0.15x)"
echo "peak memory of the host's batch: $(peak $host run "Z:$work/batch-in" --out-dir "Z:$work/batch-out" --mode red --overwrite) KiB"

one=$(best $host run "Z:$work/photo.png" "Z:$work/host-photo-red.png" --mode red)
all=$(best $host run "Z:$work/photo.png" "Z:$work/host-all.png" --mode all --overwrite)
m=$(best red "$work/photo.png" "$work/magick-photo-red.png")
echo "4096 x 4096 PNG: host ${one} s for red, ${all} s for --mode all: $(ratio "$all" "$one")x one mode (goal 2x);" \
     "converter ${m} s for red: host $(ratio "$one" "$m")x (goal 1x)"
hb=$(best $host run "Z:$work/photo.bmp" "Z:$work/host-photo-red.bmp" --mode red)
mb=$(best red "$work/photo.bmp" "$work/magick-photo-red.bmp")
echo "24-megapixel BMP: host ${hb} s, converter ${mb} s: $(ratio "$hb" "$mb")x"

for image in smooth noisy photo; do
    $host run "Z:$work/$image.png" "Z:$work/host-$image-red.png" --mode red >/dev/null 2>&1
    red "$work/$image.png" "$work/magick-$image-red.png"
    hs=$(stat -c %s "$work/host-$image-red.png"); ms=$(stat -c %s "$work/magick-$image-red.png")
    echo "PNG size, $image, red: host $hs, converter $ms bytes: $(ratio "$hs" "$ms")x"
done
echo "peak memory (KiB): 4096 x 4096 PNG red $(peak $host run "Z:$work/photo.png" "Z:$work/host-photo-red.png" --mode red)," \
     "--mode all $(peak $host run "Z:$work/photo.png" "Z:$work/host-all.png" --mode all --overwrite)," \
     "converter red $(peak "$convert" "$work/photo.png" -channel R -separate +channel \( +clone -evaluate set 100% \) \
         +swap \( -clone 1 \) -combine "$work/magick-photo-red.png")"
fi

# libvips: one command a conversion, `vips linear IN OUT "0 1 1" "255 0 0"`,
# which gives (255, g, b): a band set to 255 and two kept, the nearest
# equivalent of a view in one operation (the same decode, one operation a
# pixel, the same encode); JPEG at quality 95 with 4:4:4, as the host writes.
if echo "$peers" | grep -q vips; then
    vred() { "$vips" linear "$1" "$2" "0 1 1" "255 0 0" --uchar; }
    echo "libvips: $("$vips" --version)"
    [ -f "$work/big.png" ] || "$convert" -size 8192x8192 -seed 5 plasma:fractal -depth 8 "$work/big.png"
    [ -f "$work/big.jpg" ] || "$convert" "$work/big.png" -quality 95 -sampling-factor 1x1 "$work/big.jpg"
    if [ ! -f "$work/batch400-in/399.png" ]; then
        mkdir -p "$work/batch400-in"
        for i in $(seq 0 399); do cp "$work/batch-in/$((i % 50)).png" "$work/batch400-in/$i.png"; done
    fi
    for kind in png jpg; do
        option=""; [ "$kind" = jpg ] && option="[Q=95,no_subsample]"
        h=$(best $host run "Z:$work/big.$kind" "Z:$work/host-big-red.$kind" --mode red)
        v=$(best vred "$work/big.$kind" "$work/vips-big-red.$kind$option")
        hm=$(peak $host run "Z:$work/big.$kind" "Z:$work/host-big-red.$kind" --mode red)
        vm=$(peak "$vips" linear "$work/big.$kind" "$work/vips-big-red.$kind$option" "0 1 1" "255 0 0" --uchar)
        echo "8192 x 8192 $kind, red: host ${h} s, vips ${v} s: $(ratio "$h" "$v")x (goal 1x);" \
             "peak memory host ${hm} KiB, vips ${vm} KiB: $(ratio "$hm" "$vm")x (goal 2x)"
    done
    for count in 50 400; do
        folder=batch-in; [ "$count" = 400 ] && folder=batch400-in
        vips_batch() {
            rm -rf "$work/vips-out" && mkdir -p "$work/vips-out"
            for i in $(seq 0 $((count - 1))); do echo "$i"; done |
                xargs -P8 -I@ "$vips" linear "$work/$folder/@.png" "$work/vips-out/@.png" "0 1 1" "255 0 0" --uchar
        }
        host_batch() { rm -rf "$work/batch-out"; $host run "Z:$work/$folder" --out-dir "Z:$work/batch-out" --mode red; }
        h=$(best host_batch); v=$(best vips_batch)
        goal=0.8; [ "$count" = 400 ] && goal=0.6
        echo "$count PNGs of 1024 x 768, red: host ${h} s in one process, vips ${v} s through xargs -P8:" \
             "$(ratio "$h" "$v")x (goal ${goal}x)"
    done
fi
