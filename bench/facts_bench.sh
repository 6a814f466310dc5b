#!/usr/bin/env bash
# Prints the time of an in-memory assembly of 20,000 lines without and with
# the source facts recorded (bench/facts_bench.cpp).
# Usage: bench/facts_bench.sh [BUILD_FOLDER [LINES]]
set -euo pipefail
source "$(dirname "$0")/cpp_bench.sh"
cpp_bench facts_bench "asm isa object debug common" "${1:-}"
shift || true
"$bench" "$@"
