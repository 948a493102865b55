local Accumulator = {}
Accumulator.__index = Accumulator

function Accumulator.new()
  return setmetatable({total = 0}, Accumulator)
end

function Accumulator:add(n)
  self.total = self.total + n
end

local start = os.clock()
local acc = Accumulator.new()
for i = 1, 1000000 do
  acc:add(i)
end
assert(acc.total == 500000500000)
print(os.clock() - start)
