#!/bin/sh
# The training run of the profile-guided build (cmake -DTMS7_PGO=ON): runs
# the instrumented assembler over a generated large source (with and without
# listing) and over every bundled example and test source (listing with cross
# reference), so that the profile weighs the paths real programs take.
# Usage: pgo_train.sh TMS7ASM WORK_FOLDER SOURCE_FOLDER PROFILE_FOLDER
set -eu
asm=$1 work=$2 root=$3 profile=$4
rm -rf "$work"
mkdir -p "$work/big"
export SOURCE_DATE_EPOCH=0
awk -v total=200000 -f "$root/bench/bench_source.awk" > "$work/big/big.zsx"
(cd "$work/big" && "$asm" big,big,big >/dev/null 2>&1 || true)
(cd "$work/big" && "$asm" big,,big >/dev/null 2>&1 || true)
n=0
for dir in "$root"/tests/asm/fixtures/*/ "$root"/tests/sim/programs/*/ "$root"/examples "$root"/examples/*/src; do
    [ -d "$dir" ] || continue
    n=$((n + 1))
    copy="$work/sources$n"
    cp -R "$dir" "$copy"
    for source in "$copy"/*.zsx "$copy"/*.asm; do
        [ -f "$source" ] || continue
        name=$(basename "$source")
        name=${name%.*}
        (cd "$copy" && "$asm" "$name,$name,$name,X" >/dev/null 2>&1 </dev/null || true)
    done
done
# Without the scanner's profile the instrumented build wrote elsewhere than
# where the optimised build looks.
if ! ls "$profile" 2>/dev/null | grep -q 'scanner\.cpp\.gcda$'; then
    echo "pgo_train.sh: the training run wrote no profile of the library into $profile" >&2
    exit 1
fi
