local start = os.clock()
local sum = 0
for i = 1, 10000000 do
  sum = sum + i
end
assert(sum == 50000005000000)
print(os.clock() - start)
