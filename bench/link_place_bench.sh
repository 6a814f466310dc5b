#!/usr/bin/env bash
# Links programs of N relocatable segments, each placed by its own --place
# option (read from a -f file), and prints the time and peak memory of the
# link without a map and with one. The first 65024 segments hold a byte each
# at consecutive addresses from 0x0100; the others are empty and placed over
# them again, so every --place range runs to 0xFFFF.
# Usage: bench/link_place_bench.sh [N...] (default 10000 40000 160000), after
# building into build/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/tool_paths.sh"
asm="$(tool_path "${TMS7ASM:-$here/../build/tms7asm}")"
link="$(tool_path "${TMS7LINK:-$here/../build/tms7link}")"
[ $# -gt 0 ] || set -- 10000 40000 160000
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Runs the link given as arguments; sets secs and kib.
timed() {
    local start end
    start=$(date +%s.%N)
    if command -v /usr/bin/time >/dev/null 2>&1; then
        /usr/bin/time -f "%M" -o mem.txt "$@"
        kib="$(cat mem.txt)"
    else
        "$@"
        kib="?"
    fi
    end=$(date +%s.%N)
    secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
}

printf '%-10s %-12s %-22s %-22s %s\n' placements "object" "link, no map" "link with --map" "map"
for n in "$@"; do
    # 250 segments to a module: a module may declare at most 256.
    awk -v n="$n" 'BEGIN {
        for (k = 0; k < n; k++) {
            if (k % 250 == 0) {
                if (k > 0) print "        ENDMOD"
                printf "        NAME    M%d\n", k / 250
            }
            printf "        RSEG    S%d\n", k
            if (k < 65024) print "        BYTE    0"
        }
        print "        END"
    }' > prog.zsx
    awk -v n="$n" 'BEGIN { for (k = 0; k < n; k++) printf "--place=S%d=%d\n", k, 256 + k % 65024 }' > places
    "$asm" prog,NUL,prog > /dev/null
    rm -f prog.hex prog.map
    timed "$link" prog.r12 -f places -o prog.hex
    plain="$secs s, $kib KiB"
    timed "$link" prog.r12 -f places -o prog.hex --map=prog.map
    mapped="$secs s, $kib KiB"
    printf '%-10s %-12s %-22s %-22s %s\n' "$n" "$(wc -c < prog.r12) B" "$plain" "$mapped" "$(wc -l < prog.map) lines"
done
