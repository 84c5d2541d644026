#!/bin/sh
# The speed of this checkout's kernels against another commit's, as ratios
# measured in one session on whatever CPU the machine has: both commits'
# benchmarks are built (the other's in a worktree of its own) and run in
# turn, round after round, so that both see the same machine. For each
# kernel and mode, and for the pass (natively) or the module's FilterProc
# (win32: the built DLL under Wine), the time net of the host's row copies
# is given as this checkout's over the other's: the median of the rounds and
# their range, then the fastest of each as a ratio to one memcpy. Below 1 is
# faster. Under Wine the two modules' FilterProc are also both timed by this
# checkout's benchmark (FilterProc-here), the one figure measured the same
# way on both sides when the benchmark itself changed between them.
#   sh bench/compare-commits.sh [COMMIT] [ROUNDS] [native|win32]
# COMMIT defaults to HEAD's parent, ROUNDS to 3, the build to native.
# QUARVELTON_COMPARE_FILTER narrows the native benchmarks (a regex of their
# names). QUARVELTON_COMPARE_RESULTS, when set, keeps the raw figures (one line a
# run and benchmark: before|after, round, what, x copy) in that file.
set -eu
cd "$(dirname "$0")/.."
base=${1:-HEAD~1} rounds=${2:-3} build=${3:-native}
work=$(mktemp -d)
trap 'git worktree remove --force "$work/base" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
git worktree add -q --detach "$work/base" "$base"
case $build in
    native) targets=extract_benchmark ;;
    win32) targets="quarvelton wine_benchmark" ;;
    *) echo "unknown build $build" >&2; exit 2 ;;
esac
for tree in "$work/base" .; do
    (cd "$tree" && cmake --preset "$build" >/dev/null && cmake --build --preset "$build" --target $targets >/dev/null)
done
if [ "$build" = win32 ]; then
    tests/wine/wine-session.sh start >/dev/null
    trap 'tests/wine/wine-session.sh stop >/dev/null 2>&1 || true; git worktree remove --force "$work/base" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
fi
run() {  # tree label round: "label round what x_copy" lines
    if [ "$build" = native ]; then
        "$1/build/native/bench/extract_benchmark" --benchmark_filter="${QUARVELTON_COMPARE_FILTER:-BM_(Kernel|ExtractRows)}" --benchmark_min_time=0.5 \
            --benchmark_format=csv 2>/dev/null | awk -v label="$2" -v round="$3" '
            match($0, /"[a-z]+, [a-z0-9]+"/) {
                key = substr($0, RSTART + 1, RLENGTH - 2); sub(/, /, "/", key)
                key = ($0 ~ /^"BM_ExtractRows/ ? "pass:" : "kernel:") key
                n = split($0, field, ","); print label, round, key, field[n - 1]
            }'
    else
        # Its first line names the CPU: kept for the summary.
        tests/wine/wine-run.sh "$1/build/win32/bench/wine_benchmark.exe" "$1/build/win32/quarvelton.dll" 2>/dev/null |
            tee "$work/last-run" | awk -v label="$2" -v round="$3" 'NF == 7 && $6 ~ /^-?[0-9.]+x$/ { x = $6; sub(/x$/, "", x); print label, round, $2 "/" $1, x }'
        # The other commit's module timed by this checkout's benchmark too, so
        # that the two modules are also measured the same way.
        if [ "$2" = before ]; then
            tests/wine/wine-run.sh ./build/win32/bench/wine_benchmark.exe "$1/build/win32/quarvelton.dll" --module-only 2>/dev/null |
                awk -v round="$3" 'NF == 7 && $2 == "FilterProc" && $6 ~ /^-?[0-9.]+x$/ { x = $6; sub(/x$/, "", x); print "before", round, "FilterProc-here/" $1, x }'
            tests/wine/wine-run.sh ./build/win32/bench/wine_benchmark.exe ./build/win32/quarvelton.dll --module-only 2>/dev/null |
                awk -v round="$3" 'NF == 7 && $2 == "FilterProc" && $6 ~ /^-?[0-9.]+x$/ { x = $6; sub(/x$/, "", x); print "after", round, "FilterProc-here/" $1, x }'
        fi
    fi
}
results="$work/results"
for round in $(seq "$rounds"); do
    run "$work/base" before "$round" >>"$results"
    run . after "$round" >>"$results"
done
if [ "$build" = native ]; then
    ./build/native/bench/extract_benchmark --benchmark_filter=BM_Kernel/0/0 --benchmark_min_time=0.01 2>&1 |
        sed -n 's/^cpu: /on /p'
else
    head -1 "$work/last-run"
fi
echo "$build: this checkout against $(git rev-parse --short "$base"), $rounds rounds; time net of the host's copies, after / before"
awk '
    { key = $3; value = $4 + 0
      if (!(key in seen)) { seen[key] = 1; order[++n] = key }
      if ($1 == "before") { before[key, $2] = value; if (!((key, "b") in best) || value < best[key, "b"]) best[key, "b"] = value }
      else { after[key, $2] = value; if (!((key, "a") in best) || value < best[key, "a"]) best[key, "a"] = value }
      rounds[$2] = 1 }
    END {
        for (i = 1; i <= n; ++i) {
            key = order[i]; m = 0
            for (r in rounds) if (before[key, r] > 0) q[++m] = after[key, r] / before[key, r]
            if (m == 0) continue
            # The rounds'"'"' ratios in order: their median is the figure, their range the noise.
            for (a = 2; a <= m; ++a) for (b = a; b > 1 && q[b - 1] > q[b]; --b) { t = q[b]; q[b] = q[b - 1]; q[b - 1] = t }
            median = m % 2 ? q[(m + 1) / 2] : (q[m / 2] + q[m / 2 + 1]) / 2
            printf "%-28s %.2f (%.2f-%.2f)   fastest: %.2fx memcpy after, %.2fx before\n", key, median, q[1], q[m], best[key, "a"], best[key, "b"]
        }
    }' "$results"
[ -z "${QUARVELTON_COMPARE_RESULTS:-}" ] || cp "$results" "$QUARVELTON_COMPARE_RESULTS"
