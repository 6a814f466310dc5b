#!/usr/bin/env bash
# Prints the times of navigation on a generated source of 20,000 lines
# (bench/nav_bench.cpp).
# Usage: bench/nav_bench.sh [BUILD_FOLDER [LINES]]
set -euo pipefail
source "$(dirname "$0")/cpp_bench.sh"
cpp_bench nav_bench "lsp asm isa object debug common" "${1:-}"
shift || true
"$bench" "$@"
