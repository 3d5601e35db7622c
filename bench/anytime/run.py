#!/usr/bin/env python3
"""Best model at a time limit: the pipeline's cost when it is stopped, for builds side by side.

On instances whose optimum no one proves in time, what counts is the cost of the model printed at the
limit. For each instance of anytime.tsv that is in the shared bench folder (and each plain CNF formula of
apps/), this runs `truvik_to_molvane INSTANCE` from each bin directory under --limit (SIGTERM to the process
group at the limit, so the running stage prints its best model), interleaved between the builds, at most
--parallel runs at once, checks every model against the instance independently of the solvers, and prints
per instance the checked cost of each build beside the best cost of the anytime solvers in anytime.tsv,
with the run's CPU time and the load; in summary, per build, the instances at the goal (at most the best
there) and the score (1 + best) / (1 + cost) averaged.

    bench/anytime/run.py --bin new=build/bin --bin main="$(bench/pipeline/build_commit.sh c273013)" \
        --threads 1 --limit 60 --parallel 4
    bench/anytime/run.py --bin new=build/bin --filter apps/ --limit 30
"""

import argparse
import csv
import os
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from typing import Dict, List, Optional, Tuple

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "pipeline"))

from answer_check import KnownOptimum, check_answer, parse_output  # noqa: E402
from instance_reader import read_instance  # noqa: E402
from instance_set import shared_bench_folder  # noqa: E402
from process_runner import run_limited  # noqa: E402
from solvers import pipeline_invocation  # noqa: E402

CHECKOUT = os.path.dirname(os.path.dirname(HERE))

SHARED = shared_bench_folder(CHECKOUT)


def parse_arguments() -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.ArgumentDefaultsHelpFormatter)
    parser.add_argument("--bin", action="append", default=[], metavar="NAME=DIR",
                        help="a build to measure (repeat for several; default new=build/bin)")
    parser.add_argument("--table", default=os.path.join(SHARED, "anytime.tsv"))
    parser.add_argument("--folder", default=SHARED, help="where the table's instance paths start")
    parser.add_argument("--filter", default="", help="only instances whose path contains this text")
    parser.add_argument("--limit", type=float, default=60.0, help="seconds per run")
    parser.add_argument("--parallel", type=int, default=3, help="runs at once (the machine is shared)")
    parser.add_argument("--threads", default="1", help="MOLVANE_THREADS for every run")
    return parser.parse_args()


def load_average() -> str:
    with open("/proc/loadavg") as handle:
        return " ".join(handle.read().split()[:3])


def read_table(path: str, folder: str, word: str) -> List[Tuple[str, int]]:
    """(instance path, best cost of the solvers in the table) for the table's instances found in `folder`."""
    with open(path, newline="") as handle:
        rows = list(csv.DictReader((line for line in handle if not line.startswith("#")), delimiter="\t"))
    found = []
    for row in rows:
        name = row["instance"]
        costs = [int(value) for key, value in row.items() if key.endswith("_cost") and key != "pipeline_cost"
                 and value not in ("", None, "-")]
        path = locate(folder, name)
        if word in name and costs and path:
            found.append((path, min(costs)))
    return found


def locate(folder: str, name: str) -> Optional[str]:
    """The table names bundled instances by their category (`crafted/...`), the others by their folder."""
    for candidate in (os.path.join(folder, name), os.path.join(folder, "instances", name)):
        if os.path.exists(candidate):
            return candidate
    return None


def run_once(bin_dir: str, path: str, limit: float) -> Tuple[Optional[int], float, str]:
    """The checked cost of the model printed (None without one), the run's CPU seconds, what went wrong."""
    with tempfile.TemporaryDirectory(prefix="anytime-bench-") as scratch:
        out, err = os.path.join(scratch, "out"), os.path.join(scratch, "err")
        invocation = pipeline_invocation(bin_dir, path, keep_run_file_in=None)
        result = run_limited(invocation.argv, invocation.cwd, out, err, limit, grace=5.0)
        invocation.cleanup(result.main_pid)
        with open(out, errors="replace") as handle:
            output = parse_output(handle.read())
    check = check_answer(read_instance(path), output, KnownOptimum())
    problem = "; ".join(check.wrong) or result.error or ""
    return check.model_cost, result.cpu_seconds, problem


def score(best: int, cost: Optional[int]) -> float:
    return 0.0 if cost is None else (1 + best) / (1 + cost)


def main() -> int:
    args = parse_arguments()
    os.environ["MOLVANE_THREADS"] = args.threads
    builds: Dict[str, str] = {}
    for item in args.bin or ["new=" + os.path.join(CHECKOUT, "build", "bin")]:
        name, _, folder = item.partition("=")
        builds[name] = os.path.abspath(folder)
    instances = read_table(args.table, args.folder, args.filter)
    print(f"# {len(instances)} instances of {args.table}; {args.limit:g} s each; MOLVANE_THREADS={args.threads}; "
          f"{args.parallel} runs at once; load at start {load_average()}")
    for name, folder in builds.items():
        print(f"# {name}: {folder}")
    # Interleaved: each instance's runs of every build one after another, so that a change of load hits all.
    jobs = [(name, build) for name, _ in instances for build in builds]
    with ThreadPoolExecutor(max_workers=args.parallel) as pool:
        futures = {job: pool.submit(run_once, builds[job[1]], job[0], args.limit)
                   for job in jobs}
        header = f"{'instance':58} {'best':>6}" + "".join(f" | {b:>8} {'cpu s':>6}" for b in builds) + " | load"
        print(header)
        at_goal = {build: 0 for build in builds}
        scores = {build: [] for build in builds}
        problems = []
        for name, best in instances:
            line = f"{os.path.relpath(name, args.folder)[-58:]:58} {best:6d}"
            for build in builds:
                cost, cpu, problem = futures[(name, build)].result()
                at_goal[build] += cost is not None and cost <= best
                scores[build].append(score(best, cost))
                line += f" | {('-' if cost is None else str(cost)):>8} {cpu:6.1f}"
                if problem:
                    problems.append(f"{build} {name}: {problem}")
            print(line + f" | {load_average().split()[0]}", flush=True)
    print()
    for build in builds:
        mean = sum(scores[build]) / len(scores[build]) if scores[build] else 0.0
        print(f"{build}: at most the best cost on {at_goal[build]}/{len(instances)}; mean score {mean:.3f}")
    print(f"load at end {load_average()}")
    for problem in problems:
        print("WRONG: " + problem)
    return 2 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
