#!/bin/sh
# Installs what a fresh Debian or Ubuntu machine lacks to build and test the
# module: the mingw-w64 cross compiler, 32-bit Wine, Xvfb, the Japanese locale
# and font, the native test and benchmark libraries, and qemu-user to run the
# native kernel tests on emulated older CPUs, osslsigncode and openssl to
# sign a release and test the signing, and the reference decoders (libpng,
# libjpeg-turbo, libtiff, giflib) the format walks are tested against. Does
# nothing when all of it is already there; uses sudo when not run as root.
set -eu

packages="cmake make g++ clang libclang-rt-14-dev googletest libgtest-dev libbenchmark-dev libstb-dev zlib1g-dev
g++-mingw-w64-i686 libz-mingw-w64-dev libsimde-dev wine wine32:i386 fonts-wine xvfb locales fonts-ipafont-gothic qemu-user zip unzip osslsigncode openssl
libpng-dev libjpeg-dev libtiff-dev libgif-dev"

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
locale_ready() { locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; }

if [ -z "$missing" ] && locale_ready; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi

if [ -n "$missing" ]; then
    echo "installing:$missing"
    $as_root dpkg --add-architecture i386
    $as_root apt-get update -q
    # A release that names a package otherwise (the clang runtime, say) still
    # gets the rest; what then fails says so in the build or the tests.
    available=""
    for p in $packages; do
        if apt-cache show "$p" >/dev/null 2>&1; then available="$available $p"; else echo "not in this release: $p" >&2; fi
    done
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $available
fi

if ! locale_ready; then
    # The ja_JP.UTF-8 locale gives Wine the Japanese ANSI code page, 932.
    if [ -f /etc/locale.gen ]; then
        $as_root sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $as_root tee -a /etc/locale.gen >/dev/null
        $as_root locale-gen
    else
        $as_root locale-gen ja_JP.UTF-8  # Ubuntu
    fi
fi
