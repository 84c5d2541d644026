#!/bin/sh
# The speed of this checkout's kernels against another commit's, as ratios
# measured in one session on whatever CPU the machine has: both commits'
# native benchmarks are built (the other's in a worktree of its own) and run
# in turn, round after round, so that both see the same machine, and each
# kernel and mode's time net of the host's row copies (x_copy) is given as
# this checkout's over the other's: the range over the rounds, then the
# ratio of the fastest of each. Below 1 is faster.
#   sh bench/compare-commits.sh [COMMIT] [ROUNDS] [FILTER]
# COMMIT defaults to HEAD's parent, ROUNDS to 3, FILTER (a benchmark regex)
# to every kernel and the pass.
set -eu
cd "$(dirname "$0")/.."
base=${1:-HEAD~1} rounds=${2:-3} filter=${3:-BM_}
work=$(mktemp -d)
trap 'git worktree remove --force "$work/base" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
git worktree add -q --detach "$work/base" "$base"
for tree in "$work/base" .; do
    (cd "$tree" && cmake --preset native >/dev/null && cmake --build --preset native --target extract_benchmark >/dev/null)
done
run() {  # tree label round: "label round key x_copy" lines
    "$1/build/native/bench/extract_benchmark" --benchmark_filter="$filter" --benchmark_min_time=0.5 \
        --benchmark_format=csv 2>/dev/null | awk -v label="$2" -v round="$3" '
        match($0, /"[a-z]+, [a-z0-9]+"/) {
            key = substr($0, RSTART + 1, RLENGTH - 2); sub(/, /, "/", key)
            key = ($0 ~ /^"BM_ExtractRows/ ? "pass " : "kernel ") key
            n = split($0, field, ","); print label, round, key, field[n - 1]
        }'
}
results="$work/results"
for round in $(seq "$rounds"); do
    run "$work/base" before "$round" >>"$results"
    run . after "$round" >>"$results"
done
./build/native/bench/extract_benchmark --benchmark_filter=NONE 2>&1 | sed -n 's/^cpu: /on /p'
echo "this checkout against $(git rev-parse --short "$base"), $rounds rounds: time net of the host's copies, after / before"
awk '
    { key = $3; value = $4 + 0
      if (!(key in seen)) { seen[key] = 1; order[++n] = key }
      if ($1 == "before") { before[key, $2] = value; if (!((key, "b") in best) || value < best[key, "b"]) best[key, "b"] = value }
      else { after[key, $2] = value; if (!((key, "a") in best) || value < best[key, "a"]) best[key, "a"] = value }
      rounds[$2] = 1 }
    END {
        for (i = 1; i <= n; ++i) {
            key = order[i]; low = 1e9; high = 0
            for (r in rounds) if (before[key, r] > 0) { q = after[key, r] / before[key, r]; if (q < low) low = q; if (q > high) high = q }
            printf "%-28s %.2f-%.2f   fastest: %.2fx memcpy after, %.2fx before\n", key, low, high, best[key, "a"], best[key, "b"]
        }
    }' "$results"
