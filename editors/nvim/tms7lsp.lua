-- Starts tms7lsp, the language server of the tms7asm toolchain, for the
-- buffers of TMS7000 assembly (filetype tms7000) in Neovim 0.7 or later:
-- with vim.lsp.start where Neovim has it (0.8), else with
-- vim.lsp.start_client and vim.lsp.buf_attach_client, one server per project.
--
--   require('tms7lsp').setup()           -- installed in share/nvim/site/lua
--   dofile('/path/to/tms7lsp.lua').setup{cmd = {'/path/to/tms7lsp', '--stdio'}}
--
-- A project's folder is the nearest one above the file that holds one of
-- root_markers, else the file's own folder.
local M = {}

M.config = {
  cmd = { 'tms7lsp', '--stdio' },
  root_markers = { 'tms7.toml', 'Makefile', 'makefile', '.git' },
}

local clients = {} -- project folder -> client id, for Neovim 0.7

local function project_of(bufnr)
  local name = vim.api.nvim_buf_get_name(bufnr)
  local dir = name ~= '' and vim.fn.fnamemodify(name, ':p:h') or vim.fn.getcwd()
  local folder = dir
  while true do
    for _, marker in ipairs(M.config.root_markers) do
      if vim.loop.fs_stat(folder .. '/' .. marker) then
        return folder
      end
    end
    local parent = vim.fn.fnamemodify(folder, ':h')
    if parent == folder then
      return dir
    end
    folder = parent
  end
end

-- Starts the server for buffer bufnr (0 or nil: the current one), or
-- attaches the buffer to the one running for its project. Returns the
-- client's id, nil when the server could not be started.
function M.start(bufnr)
  if bufnr == nil or bufnr == 0 then
    bufnr = vim.api.nvim_get_current_buf()
  end
  local root = project_of(bufnr)
  local config = { name = 'tms7lsp', cmd = M.config.cmd, root_dir = root, flags = M.config.flags }
  if vim.lsp.start then
    return vim.lsp.start(config, { bufnr = bufnr })
  end
  local id = clients[root]
  if id == nil or vim.lsp.client_is_stopped(id) then
    id = vim.lsp.start_client(config)
    if id == nil then
      return nil
    end
    clients[root] = id
  end
  vim.lsp.buf_attach_client(bufnr, id)
  return id
end

-- Starts the server for every tms7000 buffer, those open now and those to
-- come. opts may replace cmd and root_markers, and give the client's flags
-- (such as debounce_text_changes).
function M.setup(opts)
  M.config = vim.tbl_extend('force', M.config, opts or {})
  local group = vim.api.nvim_create_augroup('tms7lsp', { clear = true })
  vim.api.nvim_create_autocmd('FileType', {
    group = group,
    pattern = 'tms7000',
    callback = function(args)
      M.start(args.buf)
    end,
  })
  for _, bufnr in ipairs(vim.api.nvim_list_bufs()) do
    if vim.api.nvim_buf_is_loaded(bufnr) and vim.bo[bufnr].filetype == 'tms7000' then
      M.start(bufnr)
    end
  end
  return M
end

return M
