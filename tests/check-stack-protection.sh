#!/bin/sh
# Fails unless both shipped images check their stack canaries: guarded
# functions in each (calls to __stack_chk_fail in the debug image), each with
# its own canary (runtime/stack_guard.cpp) and none of libssp, whose
# constructor loads the crypto DLLs (in the module, under the loader lock;
# in the host, before it has hardened its DLL search); and the module without
# the runtime's pseudo-relocator, which it replaces.
#   check-stack-protection.sh OBJDUMP DEBUG-DLL DLL-MAP DEBUG-EXE EXE-MAP
set -eu
objdump=$1 dll=$2 dllMap=$3 exe=$4 exeMap=$5
status=0
fail() { echo "$*" >&2; status=1; }
guarded() { "$objdump" -d --no-show-raw-insn "$1" | grep -c 'call.*<___stack_chk_fail>' || true; }
dllGuarded=$(guarded "$dll") exeGuarded=$(guarded "$exe")
[ "$dllGuarded" -gt 0 ] || fail "$dll: no function checks its stack canary"
[ "$exeGuarded" -gt 0 ] || fail "$exe: no function checks its stack canary"
for map in "$dllMap" "$exeMap"; do
    grep -q 'libssp[_a-z]*\.a(' "$map" && fail "$map: links a part of libssp"
    grep -q 'stack_guard\.cpp\.obj' "$map" || fail "$map: the image's own canary is not linked"
done
grep -q 'pseudo-reloc\.o\|pesect\.o' "$dllMap" && fail "$dllMap: the runtime's pseudo-relocator is linked"
[ $status -eq 0 ] && echo "canaries checked: $dllGuarded calls in the module, $exeGuarded in the host"
exit $status
