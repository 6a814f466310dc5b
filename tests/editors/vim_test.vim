" Checks the Vim files of editors/vim in a headless Vim (or Neovim):
"   vim -Nu NONE -i NONE -Es -S tests/editors/vim_test.vim
" with TMS7_SOURCE_DIR the source tree and TMS7_WORK a scratch folder that
" holds copies of tests/editors/fixtures, where tms7asm is on the PATH.
" Prints every fault and exits with 1 after one, else with 0.

let s:faults = []
let s:source = $TMS7_SOURCE_DIR
let s:here = s:source . '/tests/editors'
execute 'set runtimepath^=' . fnameescape(s:source . '/editors/vim')
filetype plugin indent on
syntax on

" The category of the cases' table for each syntax group; 'error' is any
" group shown as Error, 'plain' any group without a colour.
let s:categories = {
      \ 'label': ['tms7000Label', 'tms7000LabelColon'], 'labelerror': ['tms7000LabelError'],
      \ 'mnemonic': ['tms7000Mnemonic'], 'directive': ['tms7000Directive', 'tms7000Equals'],
      \ 'conditional': ['tms7000Condit'], 'macrodef': ['tms7000MacroDef'],
      \ 'macrocall': ['tms7000MacroCall'], 'macroname': ['tms7000MacroName'],
      \ 'param': ['tms7000MacroParam'], 'comment': ['tms7000Comment', 'tms7000CommentLine'],
      \ 'include': ['tms7000Include'], 'includefile': ['tms7000IncludeFile'],
      \ 'string': ['tms7000String'], 'number': ['tms7000Number'], 'float': ['tms7000Float'],
      \ 'register': ['tms7000Register'], 'operator': ['tms7000Operator'],
      \ 'marker': ['tms7000Marker'], 'location': ['tms7000Location'],
      \ 'plain': ['', 'tms7000Lead', 'tms7000Operands', 'tms7000MacroArgs', 'tms7000OtherOp'],
      \ }

function s:Group(lnum, col) abort
  return synIDattr(synID(a:lnum, a:col, 1), 'name')
endfunction

function s:Is(category, lnum, col) abort
  let group = s:Group(a:lnum, a:col)
  if a:category ==# 'error'
    return synIDattr(synIDtrans(synID(a:lnum, a:col, 1)), 'name') ==# 'Error'
  endif
  return index(s:categories[a:category], group) >= 0
endfunction

function s:Fault(text) abort
  call add(s:faults, a:text)
endfunction

" The table of tricky lines.
function s:CheckCases() abort
  let cases = []
  for record in readfile(s:here . '/highlight_cases.txt')
    if record =~# '^#' || record ==# ''
      continue
    endif
    let [category, place; rest] = split(record, '|', 1)
    call add(cases, [category, place, join(rest, '|')])
  endfor
  enew!
  setfiletype tms7000
  call setline(1, map(copy(cases), 'v:val[2]'))
  let lnum = 0
  for [category, place, line] in cases
    let lnum += 1
    let mark = stridx(place, '{')
    let text = substitute(place, '{', '', '')
    let at = stridx(line, text)
    if at < 0 || !has_key(s:categories, category) && category !=# 'error'
      call s:Fault('bad case: ' . category . '|' . place . '|' . line)
      continue
    endif
    let col = at + (mark < 0 ? 0 : mark) + 1
    if !s:Is(category, lnum, col)
      call s:Fault(printf('%s: column %d (%s) is %s, not %s', line, col, line[col - 1],
            \ string(s:Group(lnum, col)), category))
    endif
  endfor
  if len(cases) < 50
    call s:Fault('only ' . len(cases) . ' cases were read')
  endif
endfunction

" The examples are written in columns: label in 1, operation in 9, and a
" comment from 33 when a blank stands before it. Nothing in them may show as an error.
function s:CheckExample(file) abort
  execute 'edit! ' . fnameescape(a:file)
  if &filetype !=# 'tms7000'
    call s:Fault(a:file . ': filetype is ' . string(&filetype))
    return
  endif
  for lnum in range(1, line('$'))
    let line = getline(lnum)
    let where = fnamemodify(a:file, ':t') . ':' . lnum . ': '
    for col in range(1, len(line))
      if line[col - 1] !=# ' ' && s:Is('error', lnum, col)
        call s:Fault(where . 'column ' . col . ' shows as an error')
      endif
    endfor
    if line =~# '^\*'
      let expect = [[1, 'comment'], [len(line), 'comment']]
    elseif line =~# '^\$'
      let expect = [[1, 'include'], [2, 'includefile']]
    else
      let expect = []
      if line =~# '^\h'
        call add(expect, [1, 'label'])
      endif
      if line[8] =~# '\S'
        let kinds = line[8] ==# '#' ? ['macrocall'] : ['mnemonic', 'directive', 'macrodef', 'conditional']
        if index(map(copy(kinds), 's:Is(v:val, lnum, 9)'), 1) < 0
          call s:Fault(where . 'column 9 is ' . string(s:Group(lnum, 9)) . ', not an operation')
        endif
      endif
      if line[31] ==# ' ' && line[32] =~# '\S'
        call add(expect, [33, 'comment'])
        call add(expect, [len(line), 'comment'])
      endif
    endif
    for [col, category] in expect
      if !s:Is(category, lnum, col)
        call s:Fault(where . 'column ' . col . ' is ' . string(s:Group(lnum, col)) . ', not ' . category)
      endif
    endfor
  endfor
endfunction

" The settings of the filetype plugin and the indent file.
function s:CheckSettings() abort
  enew!
  setfiletype tms7000
  if &l:tabstop != 8 || &l:shiftwidth != 8 || &l:commentstring !=# '*%s'
    call s:Fault(printf('tabstop %d, shiftwidth %d, commentstring %s', &l:tabstop, &l:shiftwidth,
          \ string(&l:commentstring)))
  endif
  if &l:makeprg !~# '^tms7asm --gnu-errors --no-prompt\>'
    call s:Fault('makeprg is ' . string(&l:makeprg))
  endif
  call setline(1, ['LOOP    NOP', '   MOV A,B', '', '* comment', '        LOOP:', '        $defs',
        \ '        *', "\tNOP"])
  let expected = [0, 8, 8, 0, 0, 0, 0, 8]
  let got = map(range(1, 8), 'GetTms7000Indent(v:val)')
  if got != expected
    call s:Fault('indents ' . string(got) . ', not ' . string(expected))
  endif
  " Typing a label after the automatic indent moves it to column 1.
  %delete _
  execute "normal! iLOOP    NOP\<CR>CLR A\<CR>AGAIN:\<CR>RETS\<Esc>"
  let lines = getline(1, '$')
  if lines != ['LOOP    NOP', '        CLR A', 'AGAIN:', '        RETS']
    call s:Fault('typed lines are ' . string(lines))
  endif
endfunction

" :make runs tms7asm on the fixture and fills the quickfix list with its
" --gnu-errors lines, as in tests/editors/fixtures/errors.expected.
function s:CheckMake() abort
  execute 'cd ' . fnameescape($TMS7_WORK)
  edit! errors.zsx
  silent make!
  let got = []
  for entry in getqflist()
    if entry.valid
      call add(got, join([fnamemodify(bufname(entry.bufnr), ':t'), entry.lnum, entry.col,
            \ entry.type, entry.text], '|'))
    endif
  endfor
  let expected = filter(readfile(s:here . '/fixtures/errors.expected'), 'v:val !~# "^#"')
  if got != expected
    call s:Fault("quickfix list after :make:\n  " . join(got, "\n  ") . "\nexpected:\n  "
          \ . join(expected, "\n  "))
  endif
endfunction

" Neovim: the language server snippet loads and waits for tms7000 buffers.
function s:CheckLspSnippet() abort
  if !has('nvim')
    return
  endif
  let file = s:source . '/editors/nvim/tms7lsp.lua'
  let found = luaeval('(function(f) local m = dofile(f); m.setup{cmd = {"tms7lsp-test"}};'
        \ . ' return #vim.api.nvim_get_autocmds{group = "tms7lsp", event = "FileType",'
        \ . ' pattern = "tms7000"} end)(_A)', file)
  if found != 1
    call s:Fault('tms7lsp.lua setup made ' . found . ' FileType autocommands')
  endif
endfunction

for s:check in ['s:CheckCases()', 's:CheckExample(s:source . "/examples/blink.zsx")',
      \ 's:CheckExample(s:source . "/examples/firmware/src/main.zsx")',
      \ 's:CheckExample(s:source . "/examples/firmware/src/lib.zsx")',
      \ 's:CheckExample(s:source . "/examples/firmware/include/macros.zsx")',
      \ 's:CheckExample(s:source . "/examples/firmware/include/defs.zsx")',
      \ 's:CheckSettings()', 's:CheckMake()', 's:CheckLspSnippet()']
  try
    execute 'call ' . s:check
  catch
    call s:Fault(s:check . ': ' . v:exception . ' at ' . v:throwpoint)
  endtry
endfor

if empty(s:faults)
  call writefile(['all Vim checks passed'], '/dev/stdout')
  qall!
endif
call writefile(s:faults, '/dev/stdout')
cquit 1
