#!/bin/sh
# Fails unless the notices file is true to what each image links and to the
# licences it names:
# - every part of another project that an image's link map shows linked in
#   is named for that image by a notice ("Parts in IMAGE: PATTERN..."), the
#   narrowest name deciding which notice covers it;
# - every part a notice names for an image is linked into that image, and
#   under that notice (none covers files not linked, or another image's);
# - each notice names its licence and carries the licence's text and the
#   copyright lines its source gives (zlib's read from its installed header).
#   check-notices.sh NOTICES ZLIB-HEADER IMAGE=LINK-MAP...
set -eu
notices=$1 zlibHeader=$2
shift 2
status=0
fail() { echo "$notices: $*" >&2; status=1; }

# Each image's linked parts of other projects, as "IMAGE PART".
linked=$(
    for pair in "$@"; do
        image=${pair%%=*} map=${pair#*=}
        awk '/^Archive member included/ { on = 1; next }
             /^(Discarded input sections|Memory Configuration|Allocating common)/ { on = 0 }
             on && /^[^ ]/ { print $1 }
             /^LOAD .*\.o$/ { print $2 }' "$map" | sed 's|.*/||' | sort -u |
            grep -v '^objects\.a(\|^libquarvelton_.*\.a(\|\.cpp\.obj$\|\.rc\.res$' |
            sed "s|^|$image |"
    done
)
[ -n "$linked" ] || { echo "no linked parts found in $*" >&2; exit 1; }

# The notices' names for parts, as "NOTICE<TAB>IMAGE<TAB>PATTERN".
declared=$(awk '
    /^== .* ==$/ { notice = substr($0, 4, length($0) - 6); next }
    /^Parts in [^:]*: / {
        image = $3; sub(/:$/, "", image)
        for (i = 4; i <= NF; ++i) printf "%s\t%s\t%s\n", notice, image, $i
    }' "$notices")

# Each linked part to the notice with the narrowest matching name, and each
# name to whether it covers anything.
report=$(
    {
        echo "$declared" | sed 's/^/declared\t/'
        echo "$linked" | sed 's/^/linked\t/'
    } | awk -F '\t' '
        function regex(glob,   out, i, c) {
            out = "^"
            for (i = 1; i <= length(glob); ++i) {
                c = substr(glob, i, 1)
                if (c == "*") out = out ".*"
                else if (index("\\^$.[]|()+?{}", c)) out = out "\\" c
                else out = out c
            }
            return out "$"
        }
        BEGIN { n = 0 }
        $1 == "declared" { notice[n] = $2; image[n] = $3; glob[n] = $4; re[n] = regex($4); width[n] = length($4) - gsub(/\*/, "*", $4); ++n; next }
        $1 == "linked" {
            split($2, words, " "); img = words[1]; part = words[2]; best = -1
            for (i = 0; i < n; ++i) {
                if (image[i] != img || part !~ re[i]) continue
                if (best < 0 || width[i] > width[best]) best = i
            }
            if (best < 0) printf "%s links %s, which no notice names for it\n", img, part
            else used[best] = 1
        }
        END {
            for (i = 0; i < n; ++i) if (!used[i]) {
                printf "\"%s\" names %s for %s, which does not link it under that notice\n", notice[i], glob[i], image[i]
            }
        }'
)
[ -z "$report" ] || { echo "$report" | sed "s|^|$notices: |" >&2; status=1; }

# A notice without parts covers nothing, and its parts fall to a wider one.
for notice in $(sed -n 's/^== \(.*\) ==$/\1/p' "$notices" | tr ' ' '~'); do
    notice=$(echo "$notice" | tr '~' ' ')
    echo "$declared" | cut -f 1 | grep -qxF "$notice" || fail "\"$notice\" names no part"
done

# A notice's body, from its heading to the next.
body() { awk -v want="== $1 ==" '/^== .* ==$/ { on = ($0 == want); next } on' "$notices"; }
# The notice NAME names LICENCE and holds each of the further lines.
holds() {
    name=$1 licence=$2
    shift 2
    text=$(body "$name")
    [ -n "$text" ] || { fail "lacks the notice \"$name\""; return; }
    echo "$text" | grep -qxF "Licence: $licence" || fail "\"$name\" does not name its licence, $licence"
    for line in "$@"; do
        echo "$text" | grep -qF -- "$line" || fail "\"$name\" lacks \"$line\""
    done
}
zlibCopyright=$(sed -n 's/^ *\(Copyright (C) [0-9-]* Jean-loup Gailly and Mark Adler\).*/\1/p' "$zlibHeader" | head -n 1)
[ -n "$zlibCopyright" ] || fail "$zlibHeader gives no copyright line"

holds "mingw-w64 runtime" "Zope Public License (ZPL), version 2.1" \
    "Copyright (c) 2009-2016 the mingw-w64 project" \
    "2. Redistributions in binary form must reproduce the accompanying" \
    "5. If any files are modified, you must cause the modified files to" \
    "THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS \`\`AS IS'' AND ANY"
holds "gdtoa, in the mingw-w64 runtime" "the Lucent Technologies permission notice below" \
    "Copyright (C) 1997-2001 Lucent Technologies" \
    "Permission to use, copy, modify, and distribute this software and" \
    "LUCENT DISCLAIMS ALL WARRANTIES WITH REGARD TO THIS SOFTWARE,"
holds "mingw-w64 runtime: printf" "Keith Marshall's notice below (no restriction of copyright)" \
    "Keith Marshall" "see fit, without restriction of copyright." "but WITHOUT WARRANTY OF ANY KIND"
holds "GCC runtime libraries" "GNU GPL, version 3 or later, with the GCC Runtime Library Exception 3.1" \
    "GCC RUNTIME LIBRARY EXCEPTION" "Version 3.1, 31 March 2009" "1. Grant of Additional Permission." \
    "2. No Weakening of GCC Copyleft."
holds "The C++ demangler, in libstdc++" "GNU GPL, version 2 or later, with the libiberty linking exception" \
    "Copyright (C) 2003-2022 Free Software Foundation, Inc." \
    "the Free Software Foundation; either version 2 of the License, or" \
    "Free Software Foundation gives you unlimited permission to link the"
holds "zlib" "the zlib licence" "$zlibCopyright" \
    "This software is provided 'as-is', without any express or implied" \
    "3. This notice may not be removed or altered from any source distribution."

[ $status -eq 0 ] && echo "the notices name every linked part, each image's its own, under its licence"
exit $status
