-- Run by neovim_test.sh inside Neovim: attaches build/qbxls to main.s and checks three answers.
local work = os.getenv("WORK")
local out = io.open(work .. "/result.txt", "w")
local failed = false
local function check(what, ok, detail)
  if not ok then
    failed = true
    out:write("FAILED " .. what .. ": " .. vim.inspect(detail) .. "\n")
  end
end

local client_id
local function run()
  vim.cmd("edit " .. work .. "/main.s")
  local buf = vim.api.nvim_get_current_buf()
  local client = vim.lsp.start_client({ name = "qbxls", cmd = { os.getenv("QBXLS") }, root_dir = work })
  client_id = client
  vim.lsp.buf_attach_client(buf, client)

  -- The error: line 6 calls a proc that does not exist, Greeet (an error: 2000 + 335).
  vim.wait(10000, function() return #vim.diagnostic.get(buf) > 0 end, 50)
  local diagnostics = vim.diagnostic.get(buf)
  check("one diagnostic", #diagnostics == 1, diagnostics)
  if #diagnostics == 1 then
    local d = diagnostics[1]
    check("diagnostic place", d.lnum == 5 and d.col == 4, d)
    check("diagnostic severity", d.severity == vim.diagnostic.severity.ERROR, d)
    check("diagnostic code", d.user_data.lsp.code == 2335, d.user_data.lsp)
  end

  local function ask(method, line, character)
    local params = { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = line, character = character } }
    local answers = vim.lsp.buf_request_sync(buf, method, params, 10000) or {}
    local answer = answers[client] or {}
    return answer.result, answer.error
  end

  -- Hover on Pos: "integer Pos(string, string)", number 264 of the editor's own.
  local hover, err = ask("textDocument/hover", 3, 10)
  check("hover answered", hover ~= nil, err)
  if hover then
    local text = hover.contents.value
    check("hover signature", text:find("integer Pos(string, string)", 1, true) ~= nil, text)
  end

  -- Definition of Greet: line 2 of lib.s, the name at columns 5 to 10.
  local definition = ask("textDocument/definition", 4, 6)
  check("definition answered", definition ~= nil, definition)
  if definition then
    local location = definition[1] or definition
    check("definition file", vim.uri_to_fname(location.uri) == work .. "/lib.s", location.uri)
    check("definition place", location.range.start.line == 1 and location.range.start.character == 5
          and location.range["end"].character == 10, location.range)
  end
end

-- An error in the checks ends Neovim too, instead of leaving it waiting.
local ran, problem = pcall(run)
if not ran then check("the checks ran", false, problem) end
if not failed then out:write("ok\n") end
out:close()
if client_id then
  vim.lsp.stop_client(client_id)
  vim.wait(2000, function() return vim.lsp.get_client_by_id(client_id) == nil end, 50)
end
vim.cmd(failed and "cquit 1" or "qall!")
