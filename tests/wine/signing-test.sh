#!/bin/sh
# The release signed with a key made here on the spot (a self-signed
# certificate, thrown away after): both images in the signed zip carry an
# Authenticode signature that verifies against that certificate, a byte
# changed in a signed image fails the verification, the signed images are
# the unsigned ones with a signature added, and the same commit and key sign
# to the same bytes.
#   signing-test.sh SOURCE-DIR BUILD-DIR VERSION
set -eu
source=$1 build=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=quarvelton signing test" \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
for run in 1 2; do
    QUARVELTON_SIGN_CERT="$work/cert.pem" QUARVELTON_SIGN_KEY="$work/key.pem" \
        sh "$source/scripts/sign-release.sh" "$build" "$work/out$run" >/dev/null
done
name="quarvelton-$version-win32"
cmp -s "$work/out1/$name.zip" "$work/out2/$name.zip" || fail "one commit and key signed to two zips"
(cd "$work/out1" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not match the signed zips"
unzip -q "$work/out1/$name.zip" -d "$work/unzipped"
for image in quarvelton.dll quarvelton-host.exe; do
    signed="$work/unzipped/$name/$image"
    osslsigncode verify -CAfile "$work/cert.pem" -in "$signed" >"$work/verify.txt" 2>&1 ||
        { cat "$work/verify.txt" >&2; fail "$image: its signature does not verify"; }
    # Without its signature, the image is the build's own but for the PE
    # checksum, which signing fills in, and the padding before the signature.
    osslsigncode remove-signature -in "$signed" -out "$work/unsigned-$image" >/dev/null
    size=$(stat -c %s "$build/$image")
    pe=$(od -An -tu4 -j60 -N4 "$build/$image" | tr -d ' ')
    checksum=$((pe + 24 + 64 + 1))  # cmp counts from 1
    head -c "$size" "$work/unsigned-$image" | cmp -l - "$build/$image" |
        awk -v from="$checksum" '$1 < from || $1 > from + 3 { bad = 1 } END { exit bad }' ||
        fail "$image: signing changed more than the checksum and the signature"
    # One byte of code changed after signing.
    cp "$signed" "$work/tampered-$image"
    printf '\001' | dd of="$work/tampered-$image" bs=1 seek=1100 conv=notrunc 2>/dev/null
    if osslsigncode verify -CAfile "$work/cert.pem" -in "$work/tampered-$image" >/dev/null 2>&1; then
        fail "$image: a changed byte still verifies"
    fi
done
echo "both images signed and verified; a changed byte refused"
