#!/usr/bin/env bash
# Writes the linked debug file of a full ROM and prints the time and memory
# of loading it and of the look-ups (bench/debug_bench.cpp).
# Usage: bench/debug_bench.sh [BUILD_FOLDER]
set -euo pipefail
source "$(dirname "$0")/cpp_bench.sh"
cpp_bench debug_bench "debug common" "${1:-}"
"$bench" "$work/prog.dbg"
echo "file size:           $(( $(wc -c < "$work/prog.dbg") / 1024 )) KiB"
