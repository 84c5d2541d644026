#!/bin/sh
# The layers point one way: plugin -> settings -> extract, plugin -> extract;
# runtime/ (what the compiler asks of each shipped image) is below both
# images and sees nothing else.
# The host and the demo see the module through its public header and the
# mode table (and the host the settings file's code, shared with the module);
# the benchmarks may also use the pass and the kernels, never the settings'
# internals. Fails, naming the line, on any include that breaks this.
#   check-layers.sh SOURCE_ROOT
set -eu
cd "$1"
status=0
# folder, then the project headers it may include (an extended regex).
check() {
    folder=$1 allowed=$2
    grep -rn --include='*.cpp' --include='*.h' --include='*.rc' '^#include "' "$folder" | while IFS= read -r line; do
        header=$(echo "$line" | sed 's/.*#include "\([^"]*\)".*/\1/')
        if ! echo "$header" | grep -Eq "^($allowed)$"; then
            echo "$line: $folder/ may not include $header"
        fi
    done
}
# What the host may see of the module: its public header, the mode table
# and the settings file's code.
module='plugin/quarvelton\.h|extract/extract_mode\.h|settings/settings_file\.h'
report=$(
    check extract 'extract/.*'
    check settings 'settings/.*|extract/.*'
    check resources 'resources/.*'
    check runtime 'runtime/.*'
    check plugin 'plugin/.*|settings/.*|extract/.*|runtime/.*|resources/control_ids\.h'
    check host/format 'host/format/.*'
    check host/system "host/(system|format)/.*|$module|resources/version\.h|runtime/stack_guard\.h"
    check host/codec 'host/(codec|system|format)/.*'
    check host/plan "host/(plan|system|format)/.*|$module"
    check host/convert "host/(convert|plan|codec|system|format)/.*|$module"
    check host/run "host/(run|convert|plan|codec|system|format)/.*|$module"
    check host/cli "host/(cli|run|plan|codec|system|format)/.*|$module|resources/version\.h"
    check host "host/.*|$module|resources/version\.h|resources/version\.rc2|runtime/stack_guard\.h"
    check demo 'demo/.*'
    check bench 'bench/.*|plugin/quarvelton\.h|plugin/filter_pass\.h|extract/extract_mode\.h|extract/extract_pixels\.h|extract/pixel_kernels\.h|extract/cpu_features\.h|settings/settings_file\.h'
)
if [ -n "$report" ]; then
    echo "$report" >&2
    status=1
fi
# The portable code: no platform header in it.
for folder in extract settings host/format host/cli host/plan; do
    if grep -rn '#include <\(windows\|wincodec\|objbase\|shlwapi\|ole2\|commctrl\)' "$folder"; then
        echo "$folder/ includes a Windows header" >&2
        status=1
    fi
done
# What the command line and the plan ask of the system: declared without a
# platform's types, so that each platform gives its own.
for file in host/system/path_names.h host/system/path_names.cpp host/system/paths.h host/system/file_identity.h \
    host/system/file_system.h host/system/text.h host/system/report.h host/system/process.h \
    host/system/interruption.h host/system/settings_directory.h host/system/filter_module.h \
    host/system/progress_line.h host/system/posix/posix_file_system.cpp; do
    if grep -n '#include <\(windows\|wincodec\|objbase\|shlwapi\|ole2\|commctrl\)' "$file"; then
        echo "$file includes a Windows header" >&2
        status=1
    fi
done
# What a format is (its extensions, signatures, markers) is written in host/format/ only.
if grep -rn -i --include='*.cpp' --include='*.h' '"\.\(png\|jpe\?g\|jpe\|jfif\|tiff\?\|bmp\|dib\|gif\)"\|\\x89PNG\|0xFFD[89]\|GIF8[79]a\|ICC_PROFILE\|"Exif' \
    host --exclude-dir=format; then
    echo "a format's facts are written outside host/format/" >&2
    status=1
fi
# Only plugin/ holds the module's state.
if grep -rn 'CurrentMode\|ModuleInstance' extract settings host demo bench; then
    echo "the module's state is used outside plugin/" >&2
    status=1
fi
# Only the settings file's own code names the file.
if grep -rn 'quarvelton\.dat' host bench demo extract plugin; then
    echo "the settings file's name is written outside settings/" >&2
    status=1
fi
# docs/layout.md names every file of the code's folders: as itself, as
# "stem.*" (its header and source together), or, for a test of the host, by
# its family (host_*_test.cpp). The build's CMakeLists.txt files and the
# fuzzers' seeds are named by their folders.
unnamed=$(
    find extract plugin settings runtime resources host bench demo fuzz scripts cmake docs .ci tests -type f \
        ! -name CMakeLists.txt ! -path 'fuzz/corpus*' ! -path 'tests/wine/*' ! -path 'tests/common/*' \
        ! -path 'tests/native/*' ! -path 'tests/simde/*' | sort | while IFS= read -r file; do
        name=${file##*/} stem=${file##*/}
        stem=${stem%.*}
        grep -qF -e "$name" -e "\`$stem.*\`" docs/layout.md || echo "$file"
    done
)
if [ -n "$unnamed" ]; then
    echo "docs/layout.md does not name:" >&2
    echo "$unnamed" >&2
    status=1
fi
exit $status
