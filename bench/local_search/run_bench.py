#!/usr/bin/env python3
"""Benchmark of the first stage, TRUVIK2014, over the shared instance set.

Runs `TRUVIK2014 INSTANCE SEED SECONDS` on every instance listed in MANIFEST.tsv (or those whose path contains
one of the --only words) and prints, per instance, the best cost reached, when it was reached, the known
optimum, flips per second, wall time and peak memory; then a summary: instances ending at the known
optimum, the mean ratio (1 + optimum) / (1 + cost) and the mean time spent.

Example: bench/local_search/run_bench.py --only random/ crafted/ --jobs 2
"""
import argparse
import concurrent.futures
import csv
import os
import re
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=os.path.join(REPO, "build", "bin", "TRUVIK2014"))
    parser.add_argument("--instances", default=os.path.join(os.path.dirname(REPO), "shared", "bench", "instances"))
    parser.add_argument("--seed", default="1")
    parser.add_argument("--seconds", default="10")
    parser.add_argument("--only", nargs="*", default=[], help="keep instances whose path contains one of these")
    parser.add_argument("--jobs", type=int, default=1, help="parallel runs (timings get noisier)")
    return parser.parse_args()


def read_manifest(directory, only):
    with open(os.path.join(directory, "MANIFEST.tsv"), newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    return [r for r in rows if not only or any(word in r["file"] for word in only)]


def run_one(args, row):
    path = os.path.join(args.instances, row["file"])
    started = time.monotonic()
    process = subprocess.Popen([args.binary, path, args.seed, args.seconds], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    out, err = process.communicate()
    wall = time.monotonic() - started
    result = {"row": row, "wall": wall, "exit": process.returncode, "cost": None, "status": "-",
              "best_time": None, "flips_per_s": None, "peak_kib": None, "stderr": err.strip()}
    for line in out.splitlines():
        if line.startswith("o "):
            result["cost"] = int(line[2:])
        elif line.startswith("s "):
            result["status"] = line[2:]
        elif line.startswith("c stop:"):
            # The program reports its own peak memory (VmHWM): a parent's rusage would also count the
            # memory of the interpreter it was forked from.
            m = re.search(r"([\d.]+) flips/s, best at ([\d.]+) s, peak memory (-?\d+) KiB", line)
            if m:
                result["flips_per_s"] = float(m.group(1))
                result["best_time"] = float(m.group(2))
                result["peak_kib"] = int(m.group(3)) if int(m.group(3)) >= 0 else None
    return result


def known_optimum(row):
    text = row["known_optimum"].strip()
    return int(text) if text.isdigit() else None


def fmt(value, pattern="{}"):
    return "-" if value is None else pattern.format(value)


def main():
    args = parse_args()
    if not os.access(args.binary, os.X_OK):
        sys.exit(f"no program at {args.binary} (build it, or pass --binary)")
    rows = read_manifest(args.instances, args.only)
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(lambda row: run_one(args, row), rows))

    print(f"{'instance':60} {'cost':>14} {'at s':>7} {'optimum':>14} {'flips/s':>10} {'wall s':>7} {'MiB':>6}  note")
    with_optimum = at_optimum = 0
    ratios = []
    for r in results:
        opt = known_optimum(r["row"])
        note = ""
        if r["exit"] not in (0, 10):
            note = f"exit {r['exit']}: {r['stderr'][:60]}"
        elif opt is not None:
            with_optimum += 1
            cost = r["cost"]
            ratios.append(0.0 if cost is None else (1 + opt) / (1 + cost))
            if cost == opt:
                at_optimum += 1
            elif cost is not None and cost < opt:
                note = "BELOW THE KNOWN OPTIMUM"
                at_optimum += 1
            else:
                note = "not optimal"
        elif r["row"]["known_optimum"].strip() == "UNSATISFIABLE" and r["status"] != "UNKNOWN":
            note = "expected s UNKNOWN"
        mib = None if r["peak_kib"] is None else r["peak_kib"] / 1024
        print(f"{r['row']['file'][:60]:60} {fmt(r['cost']):>14} {fmt(r['best_time'], '{:.2f}'):>7} "
              f"{fmt(opt):>14} {fmt(r['flips_per_s'], '{:.0f}'):>10} {r['wall']:7.2f} {fmt(mib, '{:.1f}'):>6}  {note}")

    walls = [r["wall"] for r in results]
    rates = sorted(r["flips_per_s"] for r in results if r["flips_per_s"])
    peaks = [r["peak_kib"] for r in results if r["peak_kib"]]
    print()
    print(f"instances: {len(results)}; with a known optimum: {with_optimum}")
    if with_optimum:
        print(f"at the known optimum: {at_optimum}/{with_optimum} ({100.0 * at_optimum / with_optimum:.1f}%)")
        print(f"mean ratio (1+opt)/(1+cost): {sum(ratios) / len(ratios):.4f}")
    if walls:
        print(f"mean time spent: {sum(walls) / len(walls):.2f} s (max {max(walls):.2f} s, budget {args.seconds} s)")
    if rates:
        print(f"flips/s: median {rates[len(rates) // 2]:.0f}, min {rates[0]:.0f}, max {rates[-1]:.0f}")
    if peaks:
        print(f"peak memory: max {max(peaks) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
