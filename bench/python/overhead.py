"""The Python module against the molvane program on the same instances: the program reads and solves
each file; the module reads it with Solver.from_file (every clause through add_clause/add_soft) and
solves it. Interleaved, one instance at a time, each run's wall and CPU time (all threads) with the load
average beside them, and whether both found the same optimum.

Usage: overhead.py MOLVANE_PROGRAM SECONDS INSTANCE...
"""

import os
import resource
import subprocess
import sys
import time

import molvane


def load():
    return "%.1f" % os.getloadavg()[0]


def run_program(program, path, seconds):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    try:
        out = subprocess.run([program, path], capture_output=True, text=True, timeout=seconds).stdout
    except subprocess.TimeoutExpired as expired:
        out = expired.stdout.decode() if isinstance(expired.stdout, bytes) else (expired.stdout or "")
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
    status = cost = None
    for line in out.splitlines():
        if line.startswith("s "):
            status = line[2:]
        if line.startswith("o "):
            cost = int(line[2:])
    return wall, cpu, status, cost


def run_module(path, seconds):
    start, cpu_start = time.monotonic(), time.process_time()
    s = molvane.Solver.from_file(path)
    read = time.monotonic() - start
    status = s.solve(time_limit=seconds)
    return time.monotonic() - start, time.process_time() - cpu_start, read, status.name, s.cost


def main():
    program, seconds, paths = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
    print("instance\tprogram wall s\tprogram CPU s\tmodule wall s\tmodule CPU s\tmodule read s\tload\tsame answer")
    for path in paths:
        p_wall, p_cpu, p_status, p_cost = run_program(program, path, seconds)
        m_wall, m_cpu, m_read, m_status, m_cost = run_module(path, seconds)
        same = (p_status == "OPTIMUM FOUND") == (m_status == "OPTIMUM") and p_cost == m_cost
        print(f"{os.path.basename(path)}\t{p_wall:.2f}\t{p_cpu:.2f}\t{m_wall:.2f}\t{m_cpu:.2f}\t{m_read:.2f}\t"
              f"{load()}\t{'yes' if same else f'NO: {p_status} {p_cost} / {m_status} {m_cost}'}", flush=True)


if __name__ == "__main__":
    main()
