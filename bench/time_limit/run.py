#!/usr/bin/env python3
"""molvane --time-limit: how close to the limit the answer comes.

For each instance and limit, runs `molvane --time-limit=L INSTANCE` (and, with --baseline, the other
build's molvane, interleaved) and prints the time from the start to the `s` line and to the exit, each
minus the limit, beside the CPU time (user + system) and the 1-minute load before the run, and the `s`
line. The instances are generated here, from a seed, so that no search settles them within the limits:
random Max-3-SAT (small: the limit finds the engines searching) and a weighted instance of about a million
clauses (larger: a short limit finds the program reading, loading the SAT solver or in its first solves).

    bench/time_limit/run.py                          # build/bin, limits 0.1 0.5 1 2 5, 3 repeats
    bench/time_limit/run.py --limits 0.2 1 --repeats 5 --baseline /other/build/bin
"""

import argparse
import os
import random
import resource
import subprocess
import sys
import tempfile
import time

CHECKOUT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def max3sat(path: str, seed: int, variables: int = 250, clauses: int = 2500) -> None:
    rng = random.Random(seed)
    with open(path, "w") as out:
        out.write(f"p cnf {variables} {clauses}\n")
        for _ in range(clauses):
            lits = [rng.randint(1, variables) * rng.choice((1, -1)) for _ in range(3)]
            out.write(" ".join(map(str, lits)) + " 0\n")


def weighted_large(path: str, seed: int, variables: int = 400000, clauses: int = 1300000) -> None:
    rng = random.Random(seed)
    top = 1000000
    lines = [f"p wcnf {variables} {clauses} {top}\n"]
    for c in range(clauses):
        hard = c % 3 != 0
        length = 3 if hard else rng.randint(1, 2)
        lits = [rng.randint(1, variables) * rng.choice((1, -1)) for _ in range(length)]
        weight = top if hard else rng.randint(1, 1000)
        lines.append(f"{weight} {' '.join(map(str, lits))} 0\n")
    with open(path, "w") as out:
        out.writelines(lines)


def run_once(molvane: str, instance: str, limit: float, env: dict) -> dict:
    load = os.getloadavg()[0]
    start = time.monotonic()
    child = subprocess.Popen([molvane, f"--time-limit={limit}", instance], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, env=env)
    answer_at = None
    status = "(none)"
    for line in child.stdout:
        if line.startswith(b"s ") and answer_at is None:
            answer_at = time.monotonic() - start
            status = line.decode().strip()
    _, wait_status, usage = os.wait4(child.pid, 0)
    end = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(wait_status)
    return {"answer": answer_at, "exit": end, "cpu": usage.ru_utime + usage.ru_stime, "load": load,
            "status": status, "code": child.returncode}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.ArgumentDefaultsHelpFormatter)
    parser.add_argument("--bin-dir", default=os.path.join(CHECKOUT, "build", "bin"))
    parser.add_argument("--baseline", help="a second bin directory, run interleaved with --bin-dir")
    parser.add_argument("--limits", type=float, nargs="+", default=[0.1, 0.5, 1, 2, 5])
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--threads", default="1", help="MOLVANE_THREADS for the runs")
    args = parser.parse_args()

    builds = [("build", os.path.join(args.bin_dir, "molvane"))]
    if args.baseline:
        builds.append(("baseline", os.path.join(args.baseline, "molvane")))
    env = dict(os.environ, MOLVANE_THREADS=args.threads)
    with tempfile.TemporaryDirectory(prefix="time_limit_bench") as folder:
        instances = []
        for name, make in (("max3sat-250", max3sat), ("weighted-1.3M", weighted_large)):
            path = os.path.join(folder, name + ".wcnf")
            make(path, 7)
            instances.append((name, path))
        print(f"{'instance':<15} {'build':<9} {'limit':>6} {'s line-L':>9} {'exit-L':>8} {'CPU s':>7} "
              f"{'load':>5}  status (exit code)")
        worst = {name: 0.0 for name, _ in builds}
        for instance_name, path in instances:
            for limit in args.limits:
                for _ in range(args.repeats):
                    for build_name, molvane in builds:  # interleaved
                        r = run_once(molvane, path, limit, env)
                        late = (r["answer"] if r["answer"] is not None else r["exit"]) - limit
                        worst[build_name] = max(worst[build_name], late)
                        answer = f"{late:+9.3f}" if r["answer"] is not None else f"{'none':>9}"
                        print(f"{instance_name:<15} {build_name:<9} {limit:6.2f} {answer} "
                              f"{r['exit'] - limit:+8.3f} {r['cpu']:7.2f} {r['load']:5.1f}  "
                              f"{r['status']} ({r['code']})", flush=True)
        for build_name, late in worst.items():
            print(f"{build_name}: the answer at most {late:.3f} s after the limit")
    return 0


if __name__ == "__main__":
    sys.exit(main())
