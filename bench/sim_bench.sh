#!/usr/bin/env bash
# Simulator speed: assembles and links a long-running TMS7000 program (table
# walks with indexed loads and stores, 16-bit arithmetic, MPY, calls, bit
# tests and loops), runs it for a number of machine cycles and prints the
# simulated instructions per second. Usage: bench/sim_bench.sh [CYCLES]
# (default 4G) after building into build/; TMS7SIM, TMS7ASM, TMS7LINK pick
# other binaries.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/tool_paths.sh"
asm="$(tool_path "${TMS7ASM:-$here/../build/tms7asm}")"
link="$(tool_path "${TMS7LINK:-$here/../build/tms7link}")"
sim="$(tool_path "${TMS7SIM:-$here/../build/tms7sim}")"
cycles="${1:-4G}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat > "$work/bench.zsx" <<'SOURCE'
        NAME    BENCH
TABLE   EQU     2000H
        ORG     0F000H
START   MOV     %60H,B
        LDSP
        MOVD    %0,R3           R2:R3 = a running sum
AGAIN   CLR     R9              TABLE[i] = low byte of 3 x i, XOR 5AH
FILL    MOV     R9,A
        MPY     %3,A
        MOV     B,A
        XOR     %5AH,A
        MOV     R9,B
        STA     @TABLE(B)
        INC     R9
        JNZ     FILL
        CLR     B               add the table up, doubling at even bytes
SUM     LDA     @TABLE(B)
        ADD     A,R3
        ADC     %0,R2
        BTJO    %01H,A,ODD
        CALL    @TWICE
ODD     INC     B
        JNZ     SUM
        JMP     AGAIN
TWICE   RLC     R3
        RLC     R2
        RETS
        ORG     0FFFEH
        DATA    START
        END     START
SOURCE

cd "$work"
"$asm" bench,bench >/dev/null || { echo "assembly failed; see $work/bench.lst"; trap - EXIT; exit 2; }
"$link" -o bench.hex bench.r12 >/dev/null
start=$(date +%s.%N)
"$sim" --cycles="$cycles" bench.hex 2> summary.txt
end=$(date +%s.%N)
summary=$(cat summary.txt)
instructions=$(sed -n 's/.* cycles, \([0-9]*\) instructions.*/\1/p' summary.txt)
simulated=$(sed -n 's/^tms7sim: \([0-9]*\) cycles.*/\1/p' summary.txt)
secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
echo "run:                        $summary"
echo "time:                       ${secs} s"
awk -v n="$instructions" -v c="$simulated" -v s="$secs" 'BEGIN {
    if (s > 0) {
        printf "instructions per second:    %.1f million\n", n / s / 1e6
        printf "machine cycles per second:  %.1f million\n", c / s / 1e6
    }
}'
