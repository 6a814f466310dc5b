#!/usr/bin/env bash
# Fuzzes every target fuzz/NAME_fuzz.cpp for MINUTES minutes each, on several
# cores. Usage: fuzz/run.sh MINUTES [TARGET...]
#   JOBS=n      parallel fuzzing processes per target (default: cores - 6, at least 1)
#   BUILD=dir   the clang build with -DTMS7_FUZZ=ON (default: build-fuzz)
# New inputs go to BUILD/corpus/NAME (seeded from fuzz/corpus/NAME), crashes to
# BUILD/crashes/NAME; each target's executions and coverage are printed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
minutes="${1:?usage: fuzz/run.sh MINUTES [TARGET...]}"
shift
build="${BUILD:-$root/build-fuzz}"
cores="$(nproc)"
jobs="${JOBS:-$((cores > 7 ? cores - 6 : 1))}"

CXX="${CXX:-clang++}" cmake -S "$root" -B "$build" -DTMS7_FUZZ=ON -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$here"/*_fuzz.cpp; do
    name="$(basename "$source" _fuzz.cpp)"
    targets+=("$name")
  done
fi

total=0
for name in "${targets[@]}"; do
  corpus="$build/corpus/$name"
  crashes="$build/crashes/$name"
  logs="$build/logs/$name"
  mkdir -p "$corpus" "$crashes" "$logs"
  rm -f "$logs"/*.log
  dict=()
  [ -f "$here/$name.dict" ] && dict=(-dict="$here/$name.dict")
  (cd "$logs" && "$build/${name}_fuzz" "$corpus" "$here/corpus/$name" "${dict[@]}" \
      -jobs="$jobs" -workers="$jobs" -max_total_time="$((minutes * 60))" -timeout=10 \
      -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
      -artifact_prefix="$crashes/" >/dev/null 2>&1) || true
  runs=$(cat "$logs"/*.log | awk '/stat::number_of_executed_units/ { n += $2 } END { print n + 0 }')
  cov=$(cat "$logs"/*.log | grep -o 'cov: [0-9]*' | awk '{ if ($2 > m) m = $2 } END { print m + 0 }')
  found=$(find "$crashes" -type f | wc -l)
  printf '%-10s executions %12d   coverage (edges) %6d   corpus %6d   findings %d\n' \
      "$name" "$runs" "$cov" "$(find "$corpus" -type f | wc -l)" "$found"
  total=$((total + runs))
done
echo "total executions: $total"
