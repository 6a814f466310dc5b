#!/bin/sh
# Runs one editor's checks headless: run_editor_test.sh EDITOR SOURCE_DIR ASM WORK
# EDITOR is vim, nvim or emacs; ASM the built tms7asm; WORK a scratch folder.
# Exits with 77 (skipped) when the editor is not installed.
set -eu
editor=$1 source_dir=$2 asm=$3 work=$4
if ! command -v "$editor" >/dev/null 2>&1; then
  echo "$editor not found: its checks are skipped"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work/bin"
cp "$source_dir"/tests/editors/fixtures/*.zsx "$work"
ln -s "$asm" "$work/bin/tms7asm"
PATH="$work/bin:$PATH" TMS7_SOURCE_DIR=$source_dir TMS7_WORK=$work HOME=$work
export PATH TMS7_SOURCE_DIR TMS7_WORK HOME
case $editor in
  vim) exec vim -Nu NONE -i NONE -Es -S "$source_dir/tests/editors/vim_test.vim" </dev/null ;;
  nvim) exec nvim --headless -u NONE -i NONE -S "$source_dir/tests/editors/vim_test.vim" </dev/null ;;
  emacs)
    # The output as make shows it: the console and the --gnu-errors lines.
    (cd "$work" && tms7asm --gnu-errors --no-prompt errors.zsx >gnu-errors.txt 2>&1) || true
    exec emacs --batch -Q -l "$source_dir/tests/editors/emacs_test.el" ;;
esac
echo "unknown editor $editor" >&2
exit 2
