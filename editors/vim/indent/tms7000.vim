" Vim indent file for TMS7000 assembly (tms7asm)
"
" A statement starts in the operation column; labels, "*" comment lines and
" "$" include lines start in column 1. Typing "NAME:", "*" or "$" at the start
" of an indented line moves it to column 1.

if exists('b:did_indent')
  finish
endif
let b:did_indent = 1

setlocal indentexpr=GetTms7000Indent(v:lnum)
setlocal indentkeys=!^F,o,O,<:>,0<*>,0<$>
setlocal nosmartindent nocindent autoindent
let b:undo_indent = 'setlocal indentexpr< indentkeys< smartindent< cindent< autoindent<'

if exists('*GetTms7000Indent')
  finish
endif

" The column of the operation field, counted from 0.
function GetTms7000Indent(lnum) abort
  let line = getline(a:lnum)
  if line =~# '^\S' || line =~# '^\s*\%([*$]\|\h\w*\s*:\)'
    return 0
  endif
  return get(g:, 'tms7000_operation_column', 8)
endfunction
