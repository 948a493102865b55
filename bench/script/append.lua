-- Lua strings are immutable: s = s .. 'x' copies the whole text each time, so a
-- Lua program builds a long text in a buffer table and joins it once.
local start = os.clock()
local parts = {}
for i = 1, 1000000 do
  parts[#parts + 1] = 'x'
end
local s = table.concat(parts)
assert(#s == 1000000)
print(os.clock() - start)
