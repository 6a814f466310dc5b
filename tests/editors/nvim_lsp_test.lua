-- Neovim's own LSP client against tms7lsp on a copy of the example
-- firmware (TMS7_WORK/firmware): a diagnostic at the place of an error
-- typed into main.zsx, go to definition from main.zsx into lib.zsx for a
-- name lib.zsx makes PUBLIC, and the cycles in a hover. Exits 0 when all
-- hold, else 1 with the failures on standard error.
local work = os.getenv('TMS7_WORK')
local source = os.getenv('TMS7_SOURCE_DIR')
local server = os.getenv('TMS7_LSP')
local firmware = work .. '/firmware'
local failures = {}

local function check(ok, what)
  if not ok then
    table.insert(failures, what)
  end
  return ok
end

local function finish()
  for _, failure in ipairs(failures) do
    io.stderr:write('FAIL: ' .. failure .. '\n')
  end
  vim.cmd(#failures == 0 and 'qall!' or 'cquit! 1')
end

-- The 0-based line and byte column of the first line holding text.
local function find(text)
  for i, line in ipairs(vim.api.nvim_buf_get_lines(0, 0, -1, false)) do
    local at = line:find(text, 1, true)
    if at then
      return i - 1, at - 1
    end
  end
  error('no line holds ' .. text)
end

-- The result of a request at the given place of the current buffer.
local function request(method, line, column)
  vim.api.nvim_win_set_cursor(0, { line + 1, column })
  local params = vim.lsp.util.make_position_params()
  local replies = vim.lsp.buf_request_sync(0, method, params, 10000) or {}
  for _, reply in pairs(replies) do
    if reply.result then
      return reply.result
    end
  end
  return nil
end

local ok, err = pcall(function()
  dofile(source .. '/editors/nvim/tms7lsp.lua').setup({
    cmd = { server, '--stdio' },
    -- Each change is sent at once, so the test need not wait out the client's delay.
    flags = { debounce_text_changes = 0 },
  })
  vim.cmd('edit ' .. firmware .. '/src/main.zsx')
  vim.bo.filetype = 'tms7000'
  local main = vim.api.nvim_get_current_buf()
  if not check(vim.wait(10000, function() return #vim.lsp.buf_get_clients(main) > 0 end), 'the server attached') then
    return
  end

  -- An error typed into the buffer, not saved: TICKZ is defined nowhere.
  local line, column = find('CLR     TICKS')
  vim.api.nvim_buf_set_text(main, line, column + 12, line, column + 13, { 'Z' })
  local arrived = vim.wait(10000, function() return #vim.diagnostic.get(main) > 0 end)
  if check(arrived, 'a diagnostic for the undefined TICKZ') then
    local d = vim.diagnostic.get(main)[1]
    check(d.lnum == line, 'diagnostic on line ' .. line .. ', got ' .. d.lnum)
    check(d.col == column + 8, 'diagnostic at column ' .. (column + 8) .. ', got ' .. d.col)
    check(d.message ~= '', 'the diagnostic has the assembler text')
  end
  vim.api.nvim_buf_set_text(main, line, column + 12, line, column + 13, { 'S' })
  check(vim.wait(10000, function() return #vim.diagnostic.get(main) == 0 end), 'the diagnostic went away')

  -- PUTHEX is EXTERN here and PUBLIC in lib.zsx.
  line, column = find('@PUTHEX')
  local result = request('textDocument/definition', line, column + 2)
  if check(result ~= nil, 'a definition of PUTHEX') then
    local location = result[1] or result
    local uri = location.uri or location.targetUri
    check(uri ~= nil and uri:match('/src/lib%.zsx$') ~= nil, 'definition in lib.zsx, got ' .. tostring(uri))
    vim.lsp.util.jump_to_location(location, 'utf-16')
    check(vim.api.nvim_buf_get_name(0):match('/src/lib%.zsx$') ~= nil, 'jumped into lib.zsx')
    local here = vim.api.nvim_get_current_line()
    check(here:match('^PUTHEX') ~= nil, 'cursor on the line defining PUTHEX, got: ' .. here)
    vim.cmd('buffer ' .. main)
  end

  -- A mnemonic's hover shows its cycles.
  line, column = find('MOV     TICKS,A')
  result = request('textDocument/hover', line, column + 1)
  local text = result and result.contents and (result.contents.value or vim.inspect(result.contents)) or ''
  check(text:lower():find('cycle') ~= nil, 'hover of MOV shows its cycles, got: ' .. text)
end)
check(ok, 'the script ran: ' .. tostring(err))
finish()
