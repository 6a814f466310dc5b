#!/usr/bin/env bash
# Assembles a generated source of about a million lines (many modules of
# instructions, labels, data and macro calls) and prints the time, the speed
# and the peak memory. Usage: bench/bench.sh [LINES] (after building into build/).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
asm="${TMS7ASM:-$here/../build/tms7asm}"
lines="${1:-1000000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
[ -n "${KEEP:-}" ] && trap - EXIT && echo "work folder: $work"

awk -v total="$lines" 'BEGIN {
    n = 0; m = 0
    while (n < total) {
        m++
        printf "        NAME    MOD%d\n", m
        if (m == 1) {
            print "        MACRO   #PAIR"
            print "        MOV     %\\0,R\\1"
            print "        ADD     R\\1,A"
            print "        ENDMAC"
            n += 4
        }
        print  "        RSEG    CODE"
        for (i = 0; i < 200; i++) {
            printf "L%d      LDA     @T%d(B)\n", i, i
            printf "        DJNZ    R5,L%d\n", i
            print  "        #PAIR   12,3"
            printf "        CMP     %%%d,R%d\n", i % 256, i % 100
            printf "        JNE     L%d\n", i
        }
        print "        RSEG    DATA"
        for (i = 0; i < 200; i++) printf "T%d      DATA    L%d,%d,0FFFFH\n", i, i, i
        print "        ENDMOD"
        n += 1205
    }
    print "        NAME    LAST"
    print "        END"
}' > "$work/big.zsx"

count=$(wc -l < "$work/big.zsx")
cd "$work"
start=$(date +%s.%N)
if command -v /usr/bin/time >/dev/null 2>&1; then
    /usr/bin/time -f "%M" -o mem.txt "$asm" big,big,big > console.txt || true
else
    "$asm" big,big,big > console.txt || true
fi
end=$(date +%s.%N)
secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
echo "source lines:      $count"
echo "time:              ${secs} s"
awk -v n="$count" -v s="$secs" 'BEGIN { if (s > 0) printf "speed:             %.0f lines/s\n", n / s }'
[ -f mem.txt ] && echo "peak memory:       $(cat mem.txt) KiB"
echo "object file:       $(wc -c < big.r12) bytes"
echo "listing:           $(wc -c < big.lst) bytes"
grep -q "Error in" console.txt && echo "errors were reported (unexpected)" || echo "errors:            none"
