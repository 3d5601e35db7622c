#!/usr/bin/env python3
"""Branch and bound from a given starting model: how long the exact stage takes to prove the optimum
when the first stage hands over a model above it, and whether the local search beside branch and bound
makes up for it.

For each run file (a first-stage output whose model molvane starts from) and each bin directory, runs
`molvane INSTANCE RUNFILE` under --limit, interleaved (build A, build B, build A, ...), and prints the
wall time, the CPU time of the run, the load, the answer and molvane's `c branch and bound:` line.

    bench/bnb_start/run.py --instance mc.cnf --run-file 169=run169.txt --run-file 165=run165.txt \
        --bin new=build/bin --bin main=/work/main/build/bin
    bench/bnb_start/run.py --instance mc.cnf --make-run-files 1   # the first stage's own hand-over (seed 1)
                                                                  # and one from a 1 s --until-budget run
"""

import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "pipeline"))

from process_runner import run_limited  # noqa: E402

CHECKOUT = os.path.dirname(os.path.dirname(HERE))


def load() -> str:
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def last_line(text: str, prefix: str) -> str:
    lines = [line for line in text.splitlines() if line.startswith(prefix)]
    return lines[-1] if lines else ""


def make_run_files(instance: str, bin_dir: str, seed: int, folder: str) -> list:
    """The first stage as the pipeline runs it, and the same seed searching a full second."""
    made = []
    for name, extra in (("hand-over", []), ("1s", ["--until-budget"])):
        path = os.path.join(folder, name + ".txt")
        with open(path, "w") as out:
            subprocess.run([os.path.join(bin_dir, "TRUVIK2014"), *extra, instance, str(seed),
                            "10" if not extra else "1"], stdout=out, check=False)
        with open(path) as f:
            cost = last_line(f.read(), "o ")[2:]
        made.append((f"{name} (cost {cost})", path))
    return made


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0],
                                     formatter_class=argparse.ArgumentDefaultsHelpFormatter)
    parser.add_argument("--instance", required=True, type=os.path.abspath)
    parser.add_argument("--run-file", action="append", default=[], help="NAME=PATH (repeatable)")
    parser.add_argument("--make-run-files", type=int, metavar="SEED",
                        help="make the run files with the first bin directory's TRUVIK2014 and this seed")
    parser.add_argument("--bin", action="append", default=[], help="NAME=DIR (repeatable)")
    parser.add_argument("--limit", type=float, default=120.0, help="seconds per run")
    parser.add_argument("--repeats", type=int, default=1)
    parser.add_argument("--threads", help="MOLVANE_THREADS for every run")
    args = parser.parse_args()

    bins = [(name, os.path.abspath(path)) for name, path in (b.split("=", 1) for b in args.bin)]
    bins = bins or [("new", os.path.join(CHECKOUT, "build", "bin"))]
    scratch = tempfile.mkdtemp(prefix="bnb_start_")
    run_files = [(name, os.path.abspath(path)) for name, path in (r.split("=", 1) for r in args.run_file)]
    if args.make_run_files is not None:
        run_files += make_run_files(args.instance, bins[0][1], args.make_run_files, scratch)
    if args.threads:
        os.environ["MOLVANE_THREADS"] = args.threads  # the runs inherit it

    print(f"# {args.instance}; limit {args.limit:g} s; MOLVANE_THREADS={args.threads or 'default'}; "
          f"{os.cpu_count()} cores; load at start {load()}")
    print(f"{'start':<22} {'build':<8} {'wall s':>8} {'cpu s':>8}  {'load':<15} {'answer':<16} helper")
    for repeat in range(args.repeats):
        for run_name, run_path in run_files:
            for bin_name, bin_dir in bins:
                out_path = os.path.join(scratch, f"out-{repeat}-{bin_name}.txt")
                command = [os.path.join(bin_dir, "molvane"), args.instance, run_path]
                result = run_limited(command, scratch, out_path, os.devnull, args.limit, 2.0)
                with open(out_path) as f:
                    text = f.read()
                status = last_line(text, "s ")[2:]
                cost = last_line(text, "o ")[2:]
                helper = last_line(text, "c branch and bound:")[len("c branch and bound: "):]
                print(f"{run_name:<22} {bin_name:<8} {result.wall_seconds:8.2f} {result.cpu_seconds:8.2f}  "
                      f"{load():<15} {status + ' ' + cost:<16} {helper}", flush=True)
    print(f"# load at end {load()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
