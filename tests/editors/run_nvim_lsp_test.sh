#!/bin/sh
# Runs Neovim headless with its LSP client against tms7lsp on a copy of the
# example firmware: run_nvim_lsp_test.sh SOURCE_DIR LSP WORK
# Exits with 77 (skipped) when Neovim is not installed.
set -eu
source_dir=$1 lsp=$2 work=$3
if ! command -v nvim >/dev/null 2>&1; then
  echo "nvim not found: its checks are skipped"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
cp -R "$source_dir/examples/firmware" "$work/firmware"
rm -rf "$work/firmware/build"
TMS7_SOURCE_DIR=$source_dir TMS7_WORK=$work TMS7_LSP=$lsp HOME=$work XDG_STATE_HOME=$work/state
export TMS7_SOURCE_DIR TMS7_WORK TMS7_LSP HOME XDG_STATE_HOME
cd "$work/firmware"
exec timeout 120 nvim --headless -u NONE -i NONE -c "luafile $source_dir/tests/editors/nvim_lsp_test.lua" </dev/null
