# Sourced by the benchmarks: tool_path VALUE prints VALUE as an absolute path,
# so that a tool named relative to where the script was started (or found on
# PATH) stays valid after the script changes into its work folder.
tool_path() {
    case "$1" in
    /*) echo "$1" ;;
    */*) echo "$PWD/$1" ;;
    *) command -v "$1" || echo "$PWD/$1" ;;
    esac
}
