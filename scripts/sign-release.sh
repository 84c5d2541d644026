#!/bin/sh
# Signs the built images with Authenticode and writes the release zips around
# the signed images, as make-zip.sh writes them around the unsigned ones:
#   sign-release.sh BUILD-DIR OUT-DIR
# with the key named by the environment:
#   QUARVELTON_SIGN_CERT           the certificate, with its chain (PEM or DER)
#   QUARVELTON_SIGN_KEY            its private key
#   QUARVELTON_SIGN_PASSWORD_FILE  the key's password, when it has one
#   QUARVELTON_SIGN_TIMESTAMP_URL  a timestamping service (RFC 3161), so that
#                                  the signature outlives the certificate
# Without a timestamp the signature carries the commit's time, so the same
# commit and key sign to the same bytes. The debug images stay unsigned:
# they are matched to the signed ones by their build id.
set -eu
build=$1 out=$2
source=$(cd "$(dirname "$0")/.." && pwd)
: "${QUARVELTON_SIGN_CERT:?names the signing certificate}" "${QUARVELTON_SIGN_KEY:?names its private key}"
version=$(sed -n 's/^#define QUARVELTON_VERSION_STRING "\(.*\)"$/\1/p' "$build/generated/resources/version.h")
[ -n "$version" ] || { echo "$build holds no built version" >&2; exit 1; }
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null || echo 1767225600)
fi
export SOURCE_DATE_EPOCH
signed=$(mktemp -d)
trap 'rm -rf "$signed"' EXIT

for image in quarvelton.dll quarvelton-host.exe; do
    set -- -certs "$QUARVELTON_SIGN_CERT" -key "$QUARVELTON_SIGN_KEY" -h sha256 -n "quarvelton $version"
    [ -z "${QUARVELTON_SIGN_PASSWORD_FILE:-}" ] || set -- "$@" -readpass "$QUARVELTON_SIGN_PASSWORD_FILE"
    if [ -n "${QUARVELTON_SIGN_TIMESTAMP_URL:-}" ]; then
        set -- "$@" -ts "$QUARVELTON_SIGN_TIMESTAMP_URL"
    else
        set -- "$@" -time "$SOURCE_DATE_EPOCH"
    fi
    osslsigncode sign "$@" -in "$build/$image" -out "$signed/$image" >/dev/null
done
sh "$source/scripts/make-zip.sh" "$version" "$out" "$signed/quarvelton.dll" "$signed/quarvelton-host.exe" \
    "$build/debug/quarvelton.dll" "$build/debug/quarvelton-host.exe"
