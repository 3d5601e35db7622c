"""How fast a solve of the module stops: a time limit's overshoot, and the time from a SIGINT to the
KeyboardInterrupt in the caller, on random Max-3-SAT that no search here settles in seconds. The CPU
time (all threads) and the load average go beside each.

Usage: stop_latency.py [RUNS]
"""

import os
import random
import signal
import sys
import threading
import time

import molvane


def max3sat(seed, variables=150, ratio=8):
    rng = random.Random(seed)
    s = molvane.Solver()
    for _ in range(ratio * variables):
        s.add_soft([rng.choice((1, -1)) * rng.randint(1, variables) for _ in range(3)], 1)
    return s


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    print("run\tlimit s\twall s\tCPU s\tSIGINT to exception s\tload")
    for run in range(runs):
        s = max3sat(run)
        start, cpu = time.monotonic(), time.process_time()
        s.solve(time_limit=1.0)
        wall, cpu = time.monotonic() - start, time.process_time() - cpu
        s = max3sat(run + 100)
        sent = []
        timer = threading.Timer(0.5, lambda: (sent.append(time.monotonic()), os.kill(os.getpid(), signal.SIGINT)))
        timer.start()
        try:
            s.solve()
            latency = float("nan")  # settled before the signal: no measurement
        except KeyboardInterrupt:
            latency = time.monotonic() - sent[0]
        timer.join()
        print(f"{run}\t1.0\t{wall:.3f}\t{cpu:.3f}\t{latency:.3f}\t{os.getloadavg()[0]:.1f}", flush=True)


if __name__ == "__main__":
    main()
