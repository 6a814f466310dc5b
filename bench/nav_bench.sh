#!/usr/bin/env bash
# Builds bench/nav_bench.cpp against the language server's library of a
# build folder (default build/, made by cmake first) with optimisation and
# prints the times of navigation on a generated source of 20,000 lines.
# Usage: bench/nav_bench.sh [BUILD_FOLDER [LINES]]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
shift || true
cmake --build "$build" --target tms7_lsp > /dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
libs=()
for layer in lsp asm isa object debug common; do libs+=("$build/libtms7_$layer.a"); done
includes=()
for layer in lsp asm isa object debug common; do includes+=("-I$build/include/$layer"); done
"${CXX:-c++}" -std=c++20 -O2 "${includes[@]}" -I"$here/../src/asm" "$here/nav_bench.cpp" "${libs[@]}" -o "$work/nav_bench"
"$work/nav_bench" "$@"
