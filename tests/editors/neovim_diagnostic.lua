-- Headless Neovim with its own LSP client on qv lsp: opens a program with
-- a fault and checks the diagnostics the editor then holds. Exits Neovim
-- with status 0 when they are as expected, 1 otherwise.
-- Environment: QV (the tool), QV_TEST_DIR (a scratch folder).
local qv = os.getenv("QV")
local dir = os.getenv("QV_TEST_DIR")
vim.fn.mkdir(dir, "p")
local file = dir .. "/fault.qv"
local f = io.open(file, "w")
f:write("BEGIN\nI = 0\nIF (I != 3) THEN\n  RUN 'x'\nENDIF\nEND\n")
f:close()

local function fail(message)
  io.stderr:write(message .. "\n")
  vim.cmd("cquit 1")
end

vim.cmd("edit " .. file)
local client = vim.lsp.start_client({ name = "qv", cmd = { qv, "lsp" }, root_dir = dir })
if not client then fail("the client did not start") end
vim.lsp.buf_attach_client(0, client)
local arrived = vim.wait(20000, function() return #vim.diagnostic.get(0) > 0 end, 50)
if not arrived then fail("no diagnostic arrived") end

local d = vim.diagnostic.get(0)[1]
local code = d.code or (d.user_data and d.user_data.lsp and d.user_data.lsp.code)
if d.lnum ~= 2 or d.col ~= 6 or d.severity ~= vim.diagnostic.severity.WARN or code ~= "condition-operator"
    or not d.message:find("not equal is <>", 1, true) then
  fail("unexpected diagnostic: " .. vim.inspect(d))
end
vim.lsp.stop_client(client)
vim.cmd("qall!")
