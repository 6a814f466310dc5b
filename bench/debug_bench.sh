#!/usr/bin/env bash
# Builds bench/debug_bench.cpp against the debug library of a build folder
# (default build/, made by cmake first) with optimisation, writes the
# linked debug file of a full ROM and prints the time and memory of loading
# it and of the look-ups.
# Usage: bench/debug_bench.sh [BUILD_FOLDER]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
cmake --build "$build" --target tms7_debug > /dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"${CXX:-c++}" -std=c++20 -O2 -I"$build/include/debug" -I"$build/include/common" "$here/debug_bench.cpp" \
    "$build/libtms7_debug.a" "$build/libtms7_common.a" -o "$work/debug_bench"
"$work/debug_bench" "$work/prog.dbg"
echo "file size:           $(( $(wc -c < "$work/prog.dbg") / 1024 )) KiB"
