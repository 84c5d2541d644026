#!/bin/sh
# Fails unless the notices file covers every part of another project that a
# link map shows linked in: each archive member and start-up object is
# mapped to the notice it needs, and a part that maps to none (a new library,
# a runtime piece not yet named) fails the check, as does a notice missing.
#   check-notices.sh NOTICES LINK-MAP...
set -eu
notices=$1
shift
status=0
parts=$(
    for map in "$@"; do
        # Archive members pulled in, and the objects loaded by name.
        awk '/^Archive member included/ { on = 1; next }
             /^(Discarded input sections|Memory Configuration|Allocating common)/ { on = 0 }
             on && /^[^ ]/ { print $1 }
             /^LOAD .*\.o$/ { print $2 }' "$map"
    done | sed 's|.*/||' | sort -u
)
[ -n "$parts" ] || { echo "no linked parts found in $*" >&2; exit 1; }
needed=$(
    echo "$parts" | while IFS= read -r part; do
        case $part in
            objects.a\(*|libquarvelton_*.a\(*|*.cpp.obj|*.rc.res) ;;  # the project's own
            libmingwex.a\(*-gdtoa.o\)|libmingwex.a\(*-dmisc.o\)|libmingwex.a\(*-gmisc.o\)|libmingwex.a\(*-misc.o\)|libmingwex.a\(*-strto*.o\)|libmingwex.a\(*-g_*.o\))
                echo "mingw-w64 runtime"; echo "gdtoa, in the mingw-w64 runtime" ;;
            libmingwex.a\(*-mingw_pformat*.o\))
                echo "mingw-w64 runtime"; echo "gdtoa, in the mingw-w64 runtime"; echo "mingw-w64 runtime: printf" ;;
            libmingwex.a\(*-mingw_*printf*.o\)|libmingwex.a\(*-mingw_vs*.o\))
                echo "mingw-w64 runtime"; echo "mingw-w64 runtime: printf" ;;
            crt2.o|dllcrt2.o|libmingw32.a\(*|libmingwex.a\(*|libmsvcrt.a\(*|libmoldname.a\(*)
                echo "mingw-w64 runtime" ;;
            libuuid.a\(*|libkernel32.a\(*|libuser32.a\(*|libadvapi32.a\(*|libole32.a\(*|liboleaut32.a\(*|libshell32.a\(*|libshlwapi.a\(*|libwindowscodecs.a\(*|libgdi32.a\(*|libversion.a\(*)
                echo "mingw-w64 runtime" ;;
            crtbegin.o|crtend.o|libgcc.a\(*|libgcc_eh.a\(*|libstdc++.a\(*|libssp.a\(*|libssp_nonshared.a\(*)
                echo "GCC runtime libraries" ;;
            libz.a\(*) echo "zlib" ;;
            *) echo "UNKNOWN $part" ;;
        esac
    done | sort -u
)
unknown=$(echo "$needed" | sed -n 's/^UNKNOWN //p')
if [ -n "$unknown" ]; then
    echo "linked, and covered by no notice:" >&2
    echo "$unknown" >&2
    status=1
fi
echo "$needed" | grep -v '^UNKNOWN ' | while IFS= read -r notice; do
    grep -qxF "== $notice ==" "$notices" || { echo "$notices lacks the notice \"$notice\"" >&2; exit 1; }
done || status=1
[ $status -eq 0 ] && echo "the notices cover every linked part: $(echo "$needed" | tr '\n' ';')"
exit $status
