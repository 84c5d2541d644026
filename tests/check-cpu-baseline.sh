#!/bin/sh
# Fails on any instruction in a linked image that the CPUs the readmes name
# lack, naming its address and the object it came from:
#   i586  (the module: the Pentium and the K6, on which Windows XP runs):
#         no CMOV, FCMOV, FCOMI, long NOPs, SYSENTER, MMX or SSE;
#   i686  (the host, whose C++ runtime is built for the Pentium Pro):
#         no MMX or SSE.
# The vector kernels' code is exempt (it is reached only after the CPU check
# finds its instruction set), as is XGETBV in the CPU check itself, which
# runs it only where CPUID says the system has it. The link map tells which
# object each address came from (what no object's code holds is a table
# among the code, not code); the image is the debug one, with symbols.
#   check-cpu-baseline.sh OBJDUMP DEBUG-IMAGE LINK-MAP i586|i686
set -eu
objdump=$1 image=$2 map=$3 baseline=$4
case $baseline in
    i586) forbidden='^(cmov|fcmov|fcomi|fucomi|nopw|nopl|sysenter|sysexit)|%x?mm|%[yz]mm|^(emms|prefetch|[slm]fence|clflush|movnti|ldmxcsr|stmxcsr)' ;;
    i686) forbidden='%x?mm|%[yz]mm|^(emms|prefetch|[slm]fence|clflush|movnti|ldmxcsr|stmxcsr)' ;;
    *) echo "unknown baseline $baseline" >&2; exit 2 ;;
esac
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
"$objdump" -d --no-show-raw-insn "$image" >"$listing"
[ -s "$listing" ] || { echo "$image: nothing to disassemble" >&2; exit 1; }
report=$(
    {
        # The link map's .text contributions: "range START SIZE OBJECT".
        awk '/^ \.text/ && NF >= 4 && $2 ~ /^0x/ { print "range", $2, $3, $4; next }
             /^ \.text/ && NF == 1 { pending = 1; next }
             pending && $1 ~ /^0x/ && NF >= 3 { print "range", $1, $2, $3 }
             { pending = 0 }' "$map"
        echo "code"
        cat "$listing"
    } | awk -v forbidden="$forbidden" '
        function hex(s,   i, c, v) {
            s = tolower(s); gsub(/[^0-9a-fx]/, "", s); sub(/^0x/, "", s); v = 0
            for (i = 1; i <= length(s); ++i) { c = index("0123456789abcdef", substr(s, i, 1)); v = v * 16 + c - 1 }
            return v
        }
        $1 == "range" { start[n] = hex($2); end[n] = hex($2) + hex($3); object[n] = $4; ++n; next }
        $1 == "code" { code = 1; next }
        !code { next }
        /^ *[0-9a-f]+:\t/ {
            line = $0
            address = hex(substr(line, 1, index(line, ":") - 1))
            instruction = line; sub(/^[^\t]*\t/, "", instruction)
            if (instruction !~ forbidden) next
            from = "?"
            for (i = 0; i < n; ++i) if (address >= start[i] && address < end[i]) { from = object[i]; break }
            if (from == "?") next  # not code: a table the linker put among it (.gcc_except_table)
            if (from ~ /kernel_(sse2|ssse3|avx2|avx512|avx512vbmi)\.cpp/) next
            if (from ~ /cpu_features\.cpp/ && instruction ~ /^xgetbv/) next
            printf "%x %s: %s\n", address, from, instruction
        }')
if [ -n "$report" ]; then
    echo "$report" | head -40 >&2
    echo "$(echo "$report" | wc -l) instructions in $image that a $baseline CPU lacks" >&2
    exit 1
fi
echo "$image: every instruction outside the kernels runs on an $baseline"
