#!/usr/bin/env bash
# Builds bench/dbg_bench.cpp against the debugger engine's libraries of a
# build folder (default build/, made by cmake first) with optimisation and
# prints its speeds against the plain simulator's.
# Usage: bench/dbg_bench.sh [BUILD_FOLDER]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
cmake --build "$build" --target tms7_dbg > /dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
includes=()
for layer in dbg sim debug image isa common; do includes+=(-I"$build/include/$layer"); done
"${CXX:-c++}" -std=c++20 -O2 "${includes[@]}" "$here/dbg_bench.cpp" \
    "$build/libtms7_dbg.a" "$build/libtms7_sim.a" "$build/libtms7_debug.a" "$build/libtms7_image.a" \
    "$build/libtms7_isa.a" "$build/libtms7_common.a" -o "$work/dbg_bench"
"$work/dbg_bench"
