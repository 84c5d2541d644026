#!/bin/sh
# Fails when the module's link map holds constructor input sections (static
# constructors, run at load) beyond those of an empty DLL from the same
# compiler: the module entry must do nothing at load but record the instance.
#   check-constructors.sh MODULE.map EMPTY.map
set -eu
constructors() {
    # " .ctors[.N]  ADDRESS  SIZE  OBJECT", " .init_array ..." or MSVC-style " .CRT$XC*";
    # printed as section and object file name.
    awk '$1 ~ /^\.(ctors|init_array|CRT\$XC)/ && $3 != "0x0" { print $1, $4 }' "$1" |
        sed 's#^\([^ ]*\) .*/#\1 #' | sort -u
}
baseline=$(mktemp)
trap 'rm -f "$baseline"' EXIT
constructors "$2" >"$baseline"
echo "constructor sections: $(constructors "$1" | tr '\n' ';')"
extra=$(constructors "$1" | comm -23 - "$baseline")
if [ -n "$extra" ]; then
    echo "static constructors beyond an empty DLL's:" >&2
    echo "$extra" >&2
    exit 1
fi
