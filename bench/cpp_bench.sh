# Sourced by the scripts of the C++ benchmarks. cpp_bench NAME "LAYERS" [BUILD]
# builds bench/NAME.cpp with optimisation against the libraries of LAYERS
# (the using layer first) of a build folder (default build/, made by cmake
# first) into a scratch folder removed at exit, and sets $bench to it.
cpp_bench() {
    local name=$1 layers=$2 here build layer
    here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
    build="$(cd "${3:-$here/../build}" && pwd)"
    cmake --build "$build" --target "tms7_${layers%% *}" > /dev/null
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    local includes=(-I"$here/../src/asm") libs=()
    for layer in $layers; do
        includes+=(-I"$build/include/$layer")
        libs+=("$build/libtms7_$layer.a")
    done
    "${CXX:-c++}" -std=c++20 -O2 "${includes[@]}" "$here/$name.cpp" "${libs[@]}" -o "$work/$name"
    bench="$work/$name"
}
