" Vim syntax file
" Language:	TMS7000 assembly, as tms7asm reads it
" Files:	*.zsx, *.s12
"
" A line is read as the assembler reads it: a label in column 1 (or a "*"
" comment line, or a "$" include line), then after blanks the operation, then
" after blanks the operand field, which the first blank outside a string
" ends; everything after that blank is comment, and so is everything after
" the operation of a statement that takes no operands.

if exists('b:current_syntax')
  finish
endif
let s:cpo_save = &cpo
set cpo&vim

syn case ignore
syn iskeyword 48-57,65-90,95,97-122

" Macro body directives: \0 to \9, \Lnnn and the one-character ones.
let s:param = '\\\%([0-9ZTF\\?@.<$=UOARS+*/IDN%"-]\|L\d*\.\=\)'
" A name, which in a macro body may be built with directives (N\@).
let s:name = '\%(\h\|' . s:param . '\)\%(\w\|' . s:param . '\)*'
let s:regnum = '\%(25[0-5]\|2[0-4]\d\|1\d\d\|[1-9]\d\|\d\)'

" Column 1.
syn match tms7000CommentLine "^\*.*" contains=@Spell
syn match tms7000Include "^\$" nextgroup=tms7000IncludeFile
syn match tms7000IncludeFile contained "[^\x01-\x20]\+" nextgroup=tms7000Comment skipwhite
syn match tms7000LabelError "^[^ \t*$A-Za-z_\\]\S*"
exe 'syn match tms7000Label ~^' . s:name . '~ contains=tms7000MacroParam'
      \ . ' nextgroup=tms7000LabelColon,@tms7000Operation skipwhite'
" A, B, ST and register numbers are no names, so no labels.
exe 'syn match tms7000LabelError ~^\%([ab]\|st\|[rp]' . s:regnum . '\)\%(\w\|\\\)\@!~'
syn match tms7000Lead "^[ \t]\+" nextgroup=@tms7000Operation

" The operation field.
syn cluster tms7000Operation contains=tms7000Mnemonic,tms7000Directive,tms7000Condit,tms7000MacroDef,
      \tms7000MacroCall,tms7000Equals,tms7000OtherOp
syn match tms7000OtherOp contained "[^ \t:]\S*" contains=tms7000MacroParam nextgroup=tms7000Operands skipwhite
syn match tms7000Equals contained "=" nextgroup=tms7000Operands skipwhite
syn match tms7000MacroCall contained "#\w\+" nextgroup=tms7000MacroArgs skipwhite
syn match tms7000LabelColon contained ":" nextgroup=@tms7000Operation skipwhite
" Dotted words not in the keyword table (.FOO., .5, .R05) are errors; the
" operator words (below) and .Rn, .Pn (further down) take their place.
syn match tms7000DottedError contained "\.\w*\.\="
" BEGIN KEYWORDS
" Made by editors/keywords.cmake from the assembler's tables: do not edit.
syn keyword tms7000Mnemonic contained nextgroup=tms7000Operands skipwhite ADC ADD AND ANDP BR BTJO
      \ BTJOP BTJZ BTJZP CALL CLR CMP CMPA DAC DEC DECD DJNZ DSB INC INV JC JEQ JGE JGT JHS JL JLT
      \ JMP JN JNC JNE JNZ JP JPZ JZ LDA MOV MOVD MOVP MPY OR ORP POP PUSH RL RLC RR RRC SBB STA
      \ SUB SWAP TRAP XCHB XOR XORP
syn keyword tms7000Mnemonic contained nextgroup=tms7000Comment skipwhite CLRC DINT EINT IDLE LDSP
      \ NOP RETI RETS SETC STSP TSTA TSTB
syn keyword tms7000Directive contained nextgroup=tms7000Operands skipwhite BES BSS BYTE COMMON DATA
      \ DEFINE END ENDMOD EQU EXTERN LOCSYM LONG LSTCND LSTCOD LSTEXP LSTFOR LSTMAC LSTOUT LSTPAG
      \ LSTWID MODULE NAME ORG PAGE PAGSIZ PSTITL PTITL PUBLIC RSEG SET STACK STITL TEXT TITL
syn keyword tms7000Directive contained nextgroup=tms7000Comment skipwhite ASEG EVEN LSTXRF
syn keyword tms7000Condit contained nextgroup=tms7000Operands skipwhite IF
syn keyword tms7000Condit contained nextgroup=tms7000Comment skipwhite ELSE ENDIF
syn keyword tms7000MacroDef contained nextgroup=tms7000Operands skipwhite MACRO
syn keyword tms7000MacroDef contained nextgroup=tms7000Comment skipwhite ENDMAC
syn match tms7000Operator contained "\c\.\%(AND\|DATE\|EQ\|GE\|GT\|HIGH\|HWRD\|LE\|LOW\|LT\|LWRD\|MOD\|NE\|NOT\|OR\|SFB\|SFE\|SHL\|SHR\|UGT\|ULT\|XOR\)\."
" END KEYWORDS

" The operand field: up to the first blank outside a string. Macro arguments
" may also be written in angle brackets, blanks and commas included.
syn match tms7000Operands contained "\%('[^']*'\=\|[^' \t]\)\+" contains=@tms7000Expr
      \ nextgroup=tms7000Comment skipwhite
syn match tms7000MacroArgs contained
      \ "\%(\%([ \t,]\)\@1<=<.\{-}>\%([, \t]\|$\)\@=\|\%([ \t,]\)\@1<=<\%(.\{-}>\%([, \t]\|$\)\)\@!.*\|'[^']*'\=\|[^' \t]\)\+"
      \ contains=@tms7000Expr nextgroup=tms7000Comment skipwhite
syn match tms7000Comment contained ".*" contains=@Spell

syn cluster tms7000Expr contains=tms7000String,tms7000StringError,tms7000Number,tms7000NumberError,
      \tms7000Float,tms7000Register,tms7000Operator,tms7000DottedError,tms7000Marker,
      \tms7000Location,tms7000MacroName,tms7000MacroParam
syn match tms7000Operator contained "[-+*/&=<>]"
syn match tms7000Marker contained "[%@]"
" "*" at the start of an operand is indirect addressing; elsewhere it multiplies.
syn match tms7000Marker contained "\%([ \t,]\)\@1<=\*"
syn match tms7000Location contained "\$"
syn match tms7000MacroName contained "#\w\+"
exe 'syn match tms7000Register contained ~\.\=\<[rp]' . s:regnum . '\>~'
syn match tms7000Register contained "\<\%([ab]\|st\)\>"
" Numbers: a digit and the number characters; the radix is the suffix.
syn match tms7000NumberError contained "\<\d[0-9a-fhoq]*\>"
syn match tms7000NumberError contained "[?^]\w*"
syn match tms7000Number contained "\<\%([01]\+b\|\d\+d\=\|\d\x*h\|[0-7]\+[oq]\)\>"
syn match tms7000Number contained "\^\x\+\>"
syn match tms7000Number contained "?[01]\+\>"
" >FF is hexadecimal where an operand must come.
syn match tms7000Number contained "\%([ \t,(%@+*/&=-]\)\@1<=>\x\+\>"
syn match tms7000NumberError contained ~"~
syn match tms7000Float contained ~"[-+]\=\%(\d\+\.\=\d*\|\.\d\+\)\%(e[-+]\=\d\+\)\=~
" Strings: a quote inside is written twice, which makes two strings in a row.
syn match tms7000StringError contained "'[^']*$"
syn match tms7000String contained "'[^']*'" contains=tms7000MacroParam
exe 'syn match tms7000MacroParam ~' . s:param . '~'

hi def link tms7000CommentLine Comment
hi def link tms7000Comment Comment
hi def link tms7000Include Include
hi def link tms7000IncludeFile String
hi def link tms7000Label Label
hi def link tms7000LabelColon Label
hi def link tms7000LabelError Error
hi def link tms7000Mnemonic Statement
hi def link tms7000Directive PreProc
hi def link tms7000Equals tms7000Directive
hi def link tms7000Condit PreCondit
hi def link tms7000MacroDef Macro
hi def link tms7000MacroCall Macro
hi def link tms7000MacroName Macro
hi def link tms7000MacroParam Special
hi def link tms7000String String
hi def link tms7000StringError Error
hi def link tms7000Number Number
hi def link tms7000NumberError Error
hi def link tms7000Float Float
hi def link tms7000Register Identifier
hi def link tms7000Operator Operator
hi def link tms7000DottedError Error
hi def link tms7000Marker Special
hi def link tms7000Location Special

let b:current_syntax = 'tms7000'
let &cpo = s:cpo_save
unlet s:cpo_save
