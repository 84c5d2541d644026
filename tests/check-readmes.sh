#!/bin/sh
# Fails unless the texts of the release read right on their users' systems
# and say what is true:
# - the English readme, the changes, the licence and the notices are plain
#   ASCII (an editor that assumes code page 932 shows them as written), the
#   Japanese readme turns into code page 932 and its Japanese lines use
#   full-width parentheses;
# - no line is wider than 80 columns (in code page 932 a full-width
#   character takes two);
# - both readmes give the same command examples, with the same options;
# - the Japanese readme names the dialog and its Cancel button as the
#   dialog's template shows them, and no other spelling;
# - both readmes name every DLL the module imports, and say how to check
#   the files with SHA256SUMS.
#   check-readmes.sh SOURCE-DIR OBJDUMP MODULE
set -eu
source=$1 objdump=$2 module=$3
docs="$source/docs"
status=0
fail() { echo "$*" >&2; status=1; }

for file in "$docs/readme-en.txt" "$docs/changes.txt" "$docs/third-party-notices.txt" "$source/LICENSE"; do
    LC_ALL=C grep -n '[^ -~]' "$file" | sed "s|^|$file: not ASCII: |" | grep . >&2 && status=1
    LC_ALL=C awk -v file="$file" 'length($0) > 80 { printf "%s:%d: %d columns\n", file, NR, length($0) }' "$file" |
        grep . >&2 && status=1
done
japanese=$(iconv -f UTF-8 -t CP932 "$docs/readme-ja.txt") || fail "$docs/readme-ja.txt does not turn into code page 932"
echo "$japanese" | LC_ALL=C awk 'length($0) > 80 { printf "readme-ja.txt:%d: %d columns\n", NR, length($0) }' |
    grep . >&2 && status=1
LC_ALL=C grep -n '[^ -~].*[()]\|[()].*[^ -~]' "$docs/readme-ja.txt" | sed 's|^|readme-ja.txt: half-width parentheses: |' | grep . >&2 && status=1

# The examples: each command and its options, with the mode each names
# (file and folder names may be in the readme's language).
examples() {
    sed -n 's/^    \(quarvelton-host .*\)/\1/p' "$1" | awk '{
        line = $2
        for (i = 3; i <= NF; ++i) if ($i ~ /^--/) line = line " " $i ($i == "--mode" ? " " $(i + 1) : "")
        print line
    }'
}
[ -n "$(examples "$docs/readme-en.txt")" ] || fail "readme-en.txt gives no command example"
[ "$(examples "$docs/readme-en.txt")" = "$(examples "$docs/readme-ja.txt")" ] ||
    fail "the readmes give different examples:
$(examples "$docs/readme-en.txt")
against
$(examples "$docs/readme-ja.txt")"

# The dialog's own words, from its template.
rc="$source/resources/quarvelton.rc"
caption=$(sed -n 's/^CAPTION "\(.*\)"$/\1/p' "$rc")
cancel=$(sed -n 's/^ *CONTROL "\([^"]*\)", CANCEL_BUTTON_ID.*/\1/p' "$rc")
[ -n "$caption" ] && [ -n "$cancel" ] || fail "$rc: no caption or Cancel button found"
grep -qF "「$caption」" "$docs/readme-ja.txt" || fail "readme-ja.txt does not name the dialog 「$caption」"
grep -qF "「$cancel」" "$docs/readme-ja.txt" || fail "readme-ja.txt does not name the Cancel button 「$cancel」"
grep -n 'キャンセル' "$docs/readme-ja.txt" | sed "s|^|readme-ja.txt: the dialog shows $cancel: |" | grep . >&2 &&
    status=1

# What the module imports, and how to check the files.
imports=$("$objdump" -p "$module" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$imports" ] || fail "$module imports nothing"
for readme in readme-en.txt readme-ja.txt; do
    for dll in $imports; do
        grep -qiF "$dll" "$docs/$readme" || fail "$readme does not name $dll, which the module imports"
    done
    grep -qi 'needs no other' "$docs/$readme" && fail "$readme says the module needs no other DLL"
    grep -qF 'SHA256SUMS' "$docs/$readme" && grep -qF 'certutil -hashfile' "$docs/$readme" ||
        fail "$readme does not say how to check the files with SHA256SUMS"
done
[ $status -eq 0 ] && echo "the readmes read right and name what the module imports: $(echo $imports)"
exit $status
