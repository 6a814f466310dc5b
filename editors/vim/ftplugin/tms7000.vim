" Vim filetype plugin for TMS7000 assembly (tms7asm)

if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1
let s:cpo_save = &cpo
set cpo&vim

" The assembler expands a tab to the next multiple of 8 columns; the fields
" of a line (label, operation, operands, comment) sit on those columns.
setlocal tabstop=8 softtabstop=8 shiftwidth=8 expandtab
" A broken line would make its second half a statement of its own.
setlocal textwidth=0 formatoptions-=t formatoptions+=croql
" Comment lines have "*" in column 1; a comment after the operands needs no mark.
setlocal comments=:* commentstring=*%s

" :make assembles the current file and reads the --gnu-errors lines into the
" quickfix list; the console's own messages on standard output are skipped.
" g:tms7000_makeprg replaces the command (for example with 'make').
let &l:makeprg = get(g:, 'tms7000_makeprg', 'tms7asm --gnu-errors --no-prompt --quiet %')
setlocal errorformat=%f:%l:%c:\ %trror:\ %m,%f:%l:%c:\ %tarning:\ %m,%f:%l:%c:\ %tote:\ %m
setlocal errorformat+=%+G%\\S%#:\ error:\ %.%#,%+G%\\S%#:\ fatal\ error:\ %.%#,%-G%.%#

let b:undo_ftplugin = 'setlocal tabstop< softtabstop< shiftwidth< expandtab< textwidth<'
      \ . ' formatoptions< comments< commentstring< makeprg< errorformat<'

let &cpo = s:cpo_save
unlet s:cpo_save
