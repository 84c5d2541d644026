#!/bin/sh
# Fails unless the release is the same bytes however this commit is checked
# out and built: two clones in folders of different names and depths, the
# second with core.autocrlf=true as Git for Windows sets it, build the same
# DLL, EXE, zips and SHA256SUMS; and a checkout that built the release before
# and then moved to a new commit builds, incrementally, the very zips a clean
# clone of that new commit builds.
set -eu
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH
files="quarvelton.dll quarvelton-host.exe dist/quarvelton-*-win32.zip dist/quarvelton-*-win32-debug.zip dist/SHA256SUMS"
build() { (cd "$1" && cmake --preset win32 -DBUILD_TESTING=OFF >/dev/null && cmake --build --preset win32 --target release_zip >/dev/null); }
# Fails unless the two build trees hold the same release files.
same() {
    status=0
    for pattern in $files; do
        for first in "$1/build/win32/"$pattern; do
            file=${first#"$1/build/win32/"}
            if cmp "$first" "$2/build/win32/$file"; then
                echo "same ($3): $file $(sha256sum <"$first" | cut -c1-16)"
            else
                status=1
            fi
        done
    done
    return $status
}
git clone -q --no-local . "$work/one"
git clone -q --no-local -c core.autocrlf=true . "$work/second/build from here"
build "$work/one"
build "$work/second/build from here"
same "$work/one" "$work/second/build from here" "two clones, one with CRLF line ends"
# A new commit a day later in the checkout that has built, then a clean clone of it.
date=$(( $(git -C "$work/one" log -1 --format=%ct) + 86400 ))
GIT_COMMITTER_DATE="@$date" GIT_AUTHOR_DATE="@$date" git -C "$work/one" -c user.name=check -c user.email=check@invalid \
    commit -q --allow-empty -m "a later commit"
build "$work/one"
git clone -q --no-local "$work/one" "$work/fresh"
build "$work/fresh"
same "$work/one" "$work/fresh" "an incremental build after a new commit and a clean clone of it"
