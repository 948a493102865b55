import time

def run():
    total = 0
    for i in range(1, 10000001):
        total += i
    return total

start = time.perf_counter()
assert run() == 50000005000000
print(time.perf_counter() - start)
