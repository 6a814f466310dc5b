#!/usr/bin/env bash
# Builds bench/facts_bench.cpp against the assembler library of a build
# folder (default build/, made by cmake first) with optimisation and prints
# the time of an in-memory assembly of 20,000 lines without and with the
# source facts recorded.
# Usage: bench/facts_bench.sh [BUILD_FOLDER [LINES]]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
shift || true
cmake --build "$build" --target tms7_asm > /dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
libs=()
for layer in asm isa object debug common; do libs+=("$build/libtms7_$layer.a"); done
includes=()
for layer in asm isa object debug common; do includes+=("-I$build/include/$layer"); done
"${CXX:-c++}" -std=c++20 -O2 "${includes[@]}" -I"$here/../src/asm" "$here/facts_bench.cpp" "${libs[@]}" -o "$work/facts_bench"
"$work/facts_bench" "$@"
