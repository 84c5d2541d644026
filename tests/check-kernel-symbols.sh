#!/bin/sh
# Fails when a kernel's object defines any external symbol but its entry
# point. Each kernel is built for its own instruction set: an inline function
# it shares with the rest of the code (a helper from a common header, say)
# would leave the object as a weak definition built with, say, AVX-512, which
# the linker may then pick for every caller, on any CPU.
#   check-kernel-symbols.sh NM LIBRARY.a
set -eu
nm=$1 library=$2
# "member.o:" headers, then "ADDRESS TYPE NAME" lines of defined external symbols.
"$nm" -g -C --defined-only "$library" | awk '
    /^$/ { next }
    /:$/ { member = $0; sub(/:$/, "", member); sub(/.*\//, "", member); next }
    member ~ /^kernel_.*\.o(bj)?$/ {
        name = $0; sub(/^[0-9a-fA-F]+ [A-Za-z] /, "", name)
        print member ": " name
        if (name !~ /^_?ExtractPixels[A-Za-z0-9]+\(/) { bad = bad "\n  " member ": " name }
        kernels++
    }
    END {
        if (kernels == 0) { print "no kernel objects in the library" > "/dev/stderr"; exit 1 }
        if (bad != "") { print "kernel objects define more than their entry point:" bad > "/dev/stderr"; exit 1 }
    }'
