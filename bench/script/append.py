import time

def run():
    s = ''
    for _ in range(1000000):
        s += 'x'
    return len(s)

start = time.perf_counter()
assert run() == 1000000
print(time.perf_counter() - start)
