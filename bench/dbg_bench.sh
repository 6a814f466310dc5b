#!/usr/bin/env bash
# Prints the debugger engine's speeds against the plain simulator's
# (bench/dbg_bench.cpp).
# Usage: bench/dbg_bench.sh [BUILD_FOLDER]
set -euo pipefail
source "$(dirname "$0")/cpp_bench.sh"
cpp_bench dbg_bench "dbg sim debug image isa common" "${1:-}"
"$bench"
