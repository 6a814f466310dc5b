#!/usr/bin/env bash
# Assembles generated sources (many modules of instructions, labels, data and
# macro calls) of 100,000, 1,000,000 and 10,000,000 lines and prints, per size
# and kind of run, the time, the speed, the peak memory, the ratio to `cat` of
# the same file, and the growth of the time from the previous size relative to
# the growth of the source (1.00 = linear).
# Usage: bench/bench.sh [LINES...] (after building into build/; TMS7ASM=path
# picks another binary, KEEP=1 keeps the work folder).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/tool_paths.sh"
asm="$(tool_path "${TMS7ASM:-$here/../build/tms7asm}")"
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(100000 1000000 10000000)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
[ -n "${KEEP:-}" ] && trap - EXIT && echo "work folder: $work"
export SOURCE_DATE_EPOCH=0
command -v /usr/bin/time >/dev/null 2>&1 || { echo "bench: needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

generate() { awk -v total="$1" -f "$here/bench_source.awk"; }

now() { date +%s.%N; }

# Runs the command line in the work folder; sets secs and peak (KiB).
measure() {
    local start end
    start=$(now)
    /usr/bin/time -f "%M" -o "$work/mem.txt" "$@" > "$work/console.txt" 2>&1 || true
    end=$(now)
    secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    peak=$(cat "$work/mem.txt")
}

printf '%-11s %-26s %9s %12s %10s %8s %7s\n' lines run seconds lines/s "peak KiB" "x cat" growth
declare -A previous_secs previous_lines
cd "$work"
for size in "${sizes[@]}"; do
    generate "$size" > big.zsx
    count=$(wc -l < big.zsx)
    cat big.zsx > copy.zsx  # once to warm the cache
    start=$(now); cat big.zsx > copy.zsx; end=$(now)
    cat_secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    rm -f copy.zsx
    runs=("listing+object|big,big,big" "object only|big,,big")
    # The cross reference lists every call of the one macro in every module,
    # so its size grows with the square of the modules: not at 10 million.
    [ "$count" -le 2000000 ] && runs+=("listing+xref+object|big,big,big,X")
    for run in "${runs[@]}"; do
        name="${run%%|*}"
        measure "$asm" "${run#*|}"
        if grep -q "Error in\|Fatal error" console.txt; then echo "errors were reported (unexpected) in: $name" >&2; fi
        speed=$(awk -v n="$count" -v s="$secs" 'BEGIN { printf "%.0f", (s > 0) ? n / s : 0 }')
        ratio=$(awk -v s="$secs" -v c="$cat_secs" 'BEGIN { printf "%.1f", (c > 0) ? s / c : 0 }')
        growth="-"
        if [ -n "${previous_secs[$name]:-}" ]; then
            growth=$(awk -v s="$secs" -v ps="${previous_secs[$name]}" -v n="$count" -v pn="${previous_lines[$name]}" \
                'BEGIN { printf "%.2f", (ps > 0 && n > pn) ? (s / ps) / (n / pn) : 0 }')
        fi
        printf '%-11s %-26s %9s %12s %10s %8s %7s\n' "$count" "$name" "$secs" "$speed" "$peak" "$ratio" "$growth"
        previous_secs[$name]=$secs
        previous_lines[$name]=$count
        rm -f big.lst big.r12
    done
    printf '%-11s %-26s %9s\n' "$count" "cat (source to a copy)" "$cat_secs"
done
