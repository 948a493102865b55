import time

class Accumulator:
    def __init__(self):
        self.total = 0

    def add(self, n):
        self.total += n

def run(acc):
    for i in range(1, 1000001):
        acc.add(i)
    return acc.total

start = time.perf_counter()
assert run(Accumulator()) == 500000500000
print(time.perf_counter() - start)
