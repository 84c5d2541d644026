#!/bin/sh
# Fails unless both shipped images check their stack canaries: guarded
# functions in each (calls to __stack_chk_fail in the debug image), the host
# with libssp's canary, and the module with its own (plugin/runtime_hooks.cpp)
# and none of libssp, whose constructor would load the crypto DLLs under the
# loader lock, nor the runtime's pseudo-relocator, which the module replaces.
#   check-stack-protection.sh OBJDUMP DEBUG-DLL DLL-MAP DEBUG-EXE EXE-MAP
set -eu
objdump=$1 dll=$2 dllMap=$3 exe=$4 exeMap=$5
status=0
fail() { echo "$*" >&2; status=1; }
guarded() { "$objdump" -d --no-show-raw-insn "$1" | grep -c 'call.*<___stack_chk_fail>' || true; }
dllGuarded=$(guarded "$dll") exeGuarded=$(guarded "$exe")
[ "$dllGuarded" -gt 0 ] || fail "$dll: no function checks its stack canary"
[ "$exeGuarded" -gt 0 ] || fail "$exe: no function checks its stack canary"
grep -q 'libssp' "$dllMap" && fail "$dllMap: the module links libssp"
grep -q 'runtime_hooks\.cpp\.obj' "$dllMap" || fail "$dllMap: the module's own canary is not linked"
grep -q 'pseudo-reloc\.o\|pesect\.o' "$dllMap" && fail "$dllMap: the runtime's pseudo-relocator is linked"
grep -q 'libssp\.a(ssp\.o)' "$exeMap" || fail "$exeMap: the host does not link libssp's canary"
[ $status -eq 0 ] && echo "canaries checked: $dllGuarded calls in the module, $exeGuarded in the host"
exit $status
