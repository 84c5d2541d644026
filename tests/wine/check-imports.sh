#!/bin/sh
# Fails when the module imports any DLL but the Windows system ones, i.e. when
# a runtime library was linked dynamically and would have to ship beside it.
set -eu
imports=$(i686-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "imports: $(echo $imports)"
status=0
for dll in $imports; do
    case $(echo "$dll" | tr 'A-Z' 'a-z') in
        kernel32.dll | user32.dll | msvcrt.dll) ;;
        *) echo "not a system DLL: $dll" >&2; status=1 ;;
    esac
done
exit $status
