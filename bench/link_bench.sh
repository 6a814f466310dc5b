#!/usr/bin/env bash
# Links a program with a generated library: a chain of LINKED modules, each
# needing the next (every one pulled in by the one before), among UNUSED
# modules that nothing needs, and prints the time and peak memory of the link.
# Usage: bench/link_bench.sh [LINKED [UNUSED]] (after building into build/);
# LINKED up to about 6000 (ten bytes each must fit the 64 KiB address space).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/tool_paths.sh"
asm="$(tool_path "${TMS7ASM:-$here/../build/tms7asm}")"
link="$(tool_path "${TMS7LINK:-$here/../build/tms7link}")"
linked="${1:-4000}"
unused="${2:-20000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

awk -v linked="$linked" -v unused="$unused" 'BEGIN {
    for (k = 1; k <= linked + unused; k++) {
        # the unused modules stand between the linked ones
        if (k % 6 == 0 || k > linked) {
            printf "        MODULE  U%d\n        PUBLIC  G%d\n        RSEG    CODE\nG%d      NOP\n        ENDMOD\n", k, k, k
        }
        if (k > linked) continue
        printf "        MODULE  L%d\n        PUBLIC  F%d\n", k, k
        if (k < linked) printf "        EXTERN  F%d\n", k + 1
        printf "        RSEG    CODE\nF%d      MOV     %%.LOW.T%d,A\n", k, k
        if (k < linked) printf "        CALL    @F%d\n", k + 1
        printf "        RETS\n        RSEG    DATA\nT%d      DATA    F%d,T%d\n        ENDMOD\n", k, k, k
    }
    print "        MODULE  LAST\n        END"
}' > "$work/lib.zsx"
printf '        NAME    MAIN\n        EXTERN  F1\n        RSEG    CODE\nSTART   CALL    @F1\n        END     START\n' > "$work/main.zsx"

cd "$work"
"$asm" lib,NUL,lib > /dev/null
"$asm" main,NUL,main > /dev/null
start=$(date +%s.%N)
command=("$link" main.r12 lib.r12 --place=CODE,DATA=0x0100 -o out.hex --map=out.map)
if command -v /usr/bin/time >/dev/null 2>&1; then
    /usr/bin/time -f "%M" -o mem.txt "${command[@]}"
else
    "${command[@]}"
fi
end=$(date +%s.%N)
secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
echo "library modules:   $(grep -c '  library  ' out.map) ($linked linked, $(grep -c '  no: nothing' out.map) not needed)"
echo "library file:      $(wc -c < lib.r12) bytes"
echo "link time:         ${secs} s"
[ -f mem.txt ] && echo "peak memory:       $(cat mem.txt) KiB"
echo "image:             $(wc -c < out.hex) bytes of Intel HEX"
echo "map:               $(wc -l < out.map) lines"
