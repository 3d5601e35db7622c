#!/usr/bin/env python3
"""Easy instances: the whole pipeline against its exact stage alone.

On an instance the exact stage settles in a fraction of a second, the first stage should cost little on
top of it. Over the instances an anchor solver answers within --below seconds (anchors.tsv), this runs,
interleaved, `truvik_to_molvane INSTANCE` (from the bin directory, as a user would) and `molvane INSTANCE`
without a run file, --repeats times each, keeps the best wall time of each, and prints per instance and
in summary: the ratio pipeline / molvane (geometric mean), the excess pipeline - molvane (worst), CPU time,
and the load. Each answer is compared with the manifest's known optimum (status and cost).

    bench/easy/run.py                                       # build/bin, the 65 instances below 1 s
    bench/easy/run.py --baseline "$(bench/pipeline/build_commit.sh 6b725c9)" --threads 1
    bench/easy/run.py --filter 'edge-cases/' --repeats 1
    bench/easy/run.py --anchor-column pipeline_s --above 5 --below 30 --filter random/ --pipeline-only \
        --repeats 1 --baseline DIR          # instances solved in 5-30 s: does the start bound still serve?

With --baseline both builds run side by side, each instance's runs interleaved between them.
"""

import argparse
import csv
import math
import os
import sys
import tempfile
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Tuple

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "pipeline"))

from answer_check import OPTIMUM, UNSATISFIABLE, parse_output  # noqa: E402
from instance_set import read_manifest, shared_bench_folder  # noqa: E402
from process_runner import RunResult, run_limited  # noqa: E402
from solvers import pipeline_invocation  # noqa: E402

CHECKOUT = os.path.dirname(os.path.dirname(HERE))

SHARED = shared_bench_folder(CHECKOUT)
PIPELINE = "pipeline"
MOLVANE = "molvane"


def parse_arguments() -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.ArgumentDefaultsHelpFormatter)
    parser.add_argument("--bin-dir", default=os.path.join(CHECKOUT, "build", "bin"), help="the build measured")
    parser.add_argument("--baseline", help="a second bin directory, run interleaved with --bin-dir")
    parser.add_argument("--instances", default=os.path.join(SHARED, "instances"))
    parser.add_argument("--anchors", default=os.path.join(SHARED, "anchors.tsv"))
    parser.add_argument("--anchor-column", default="uwrmaxsat_s")
    parser.add_argument("--below", type=float, default=1.0, help="keep instances the anchor answers faster")
    parser.add_argument("--above", type=float, default=0.0, help="... and not faster than this")
    parser.add_argument("--pipeline-only", action="store_true",
                        help="run the pipeline alone (e.g. to check harder instances against a baseline)")
    parser.add_argument("--filter", default="", help="only instances whose path contains this text")
    parser.add_argument("--repeats", type=int, default=3, help="runs of each program per instance (best kept)")
    parser.add_argument("--limit", type=float, default=30.0, help="seconds per run")
    parser.add_argument("--threads", help="MOLVANE_THREADS for every run (e.g. 1 for steadier figures)")
    parser.add_argument("--goal-ratio", type=float, default=1.3)
    parser.add_argument("--goal-excess", type=float, default=0.3)
    return parser.parse_args()


def easy_instances(anchors: str, column: str, above: float, below: float, word: str) -> List[str]:
    with open(anchors, newline="") as handle:
        rows = csv.DictReader((line for line in handle if not line.startswith("#")), delimiter="\t")
        names = [row["instance"] for row in rows if _number(row.get(column)) is not None
                 and above <= _number(row[column]) < below]
    return [name for name in names if word in name]


def _number(text: Optional[str]) -> Optional[float]:
    try:
        return float(text)
    except (TypeError, ValueError):
        return None


def load_average() -> str:
    with open("/proc/loadavg") as handle:
        return " ".join(handle.read().split()[:3])


@dataclass
class Runs:
    walls: List[float] = field(default_factory=list)
    cpus: List[float] = field(default_factory=list)
    problems: List[str] = field(default_factory=list)

    def best(self) -> float:
        return min(self.walls) if self.walls else math.nan

    def cpu(self) -> float:
        return min(self.cpus) if self.cpus else math.nan


def verdict(output_path: str, known) -> str:
    """'' when the answer agrees with the manifest, else what is wrong or missing."""
    with open(output_path, errors="replace") as handle:
        output = parse_output(handle.read())
    if known is None:  # not in the manifest: only a proven answer is asked for
        return "" if output.status in (OPTIMUM, UNSATISFIABLE) else f"'{output.status}' without proof"
    if known.unsatisfiable:
        return "" if output.status == UNSATISFIABLE else f"'{output.status}', expected UNSATISFIABLE"
    if output.status != OPTIMUM:
        return f"'{output.status}' instead of OPTIMUM FOUND"
    if known.cost is not None and known.proved and (not output.costs or output.costs[-1] != known.cost):
        return f"cost {output.costs[-1] if output.costs else '-'}, known optimum {known.cost}"
    return ""


def measure(argv: List[str], cwd: str, scratch: str, limit: float, cleanup=None) -> (RunResult, str):
    out, err = os.path.join(scratch, "out"), os.path.join(scratch, "err")
    result = run_limited(argv, cwd, out, err, limit, grace=2.0)
    if cleanup:
        cleanup(result.main_pid)
    return result, out


def run_instance(name: str, path: str, known, builds: Dict[str, str], args, scratch: str):
    runs = {(build, program): Runs() for build in builds for program in (PIPELINE, MOLVANE)}
    for _ in range(args.repeats):
        for build, bin_dir in builds.items():
            pipeline = pipeline_invocation(bin_dir, path, keep_run_file_in=None)
            commands = {PIPELINE: (pipeline.argv, pipeline.cleanup)}
            if not args.pipeline_only:
                commands[MOLVANE] = ([os.path.join(bin_dir, "molvane"), path], None)
            for program, (argv, cleanup) in commands.items():
                result, out = measure(argv, bin_dir, scratch, args.limit, cleanup)
                slot = runs[(build, program)]
                slot.walls.append(result.wall_seconds)
                slot.cpus.append(result.cpu_seconds)
                problem = result.error or verdict(out, known)
                if problem and problem not in slot.problems:
                    slot.problems.append(problem)
    return runs


def locate(name: str, instances: str) -> Tuple[str, str]:
    """The folder of an anchors.tsv name (the one whose MANIFEST.tsv lists it) and its name there: names of
    the bundled set are relative to --instances, those of the other shared sets start with their folder
    (apps/...)."""
    folder, _, rest = name.partition("/")
    if not os.path.exists(os.path.join(instances, name)) and rest and os.path.isdir(os.path.join(SHARED, folder)):
        return os.path.join(SHARED, folder), rest
    return instances, name


def geometric_mean(values: List[float]) -> float:
    values = [v for v in values if v > 0 and not math.isnan(v)]
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else math.nan


def main() -> int:
    args = parse_arguments()
    if args.threads:
        os.environ["MOLVANE_THREADS"] = args.threads
    builds = {"new": os.path.abspath(args.bin_dir)}
    if args.baseline:
        builds = {"base": os.path.abspath(args.baseline), **builds}
    for bin_dir in builds.values():
        for program in ("truvik_to_molvane", "TRUVIK2014", "molvane"):
            if not os.access(os.path.join(bin_dir, program), os.X_OK):
                sys.exit(f"no {program} in {bin_dir}")
    manifests: Dict[str, Dict] = {}
    names = easy_instances(args.anchors, args.anchor_column, args.above, args.below, args.filter)
    print(f"# {len(names)} instances with {args.above} <= {args.anchor_column} < {args.below}; "
          f"best of {args.repeats}; "
          f"MOLVANE_THREADS={os.environ.get('MOLVANE_THREADS', '(unset)')}; load at start {load_average()}")
    for build, bin_dir in builds.items():
        print(f"# {build}: {bin_dir}")
    header = f"{'instance':58}"
    for build in builds:
        header += f" | {build + ' molvane':>12} {'pipeline':>8} {'ratio':>6} {'excess':>7} {'cpu m/p':>11}"
    print(header + " | load")
    ratios = {build: [] for build in builds}
    excesses = {build: [] for build in builds}
    cpu_total = {build: 0.0 for build in builds}
    unsolved = {build: 0 for build in builds}
    problems = []
    with tempfile.TemporaryDirectory(prefix="easy-bench-") as scratch:
        for name in names:
            folder, listed_as = locate(name, args.instances)
            if folder not in manifests:
                manifests[folder] = read_manifest(os.path.join(folder, "MANIFEST.tsv"))
            runs = run_instance(name, os.path.join(folder, listed_as), manifests[folder].get(listed_as), builds,
                                args, scratch)
            line = f"{name[:58]:58}"
            for build in builds:
                alone, whole = runs[(build, MOLVANE)], runs[(build, PIPELINE)]
                unsolved[build] += bool(whole.problems)
                cpu_total[build] += whole.cpu() + (0 if args.pipeline_only else alone.cpu())
                if args.pipeline_only:
                    line += f" | {'-':>12} {whole.best():8.3f} {'-':>6} {'-':>7} {'-':>5}/{whole.cpu():5.3f}"
                else:
                    ratio, excess = whole.best() / max(alone.best(), 1e-3), whole.best() - alone.best()
                    ratios[build].append(ratio)
                    excesses[build].append((excess, name))
                    line += (f" | {alone.best():12.3f} {whole.best():8.3f} {ratio:6.2f} {excess:+7.3f} "
                             f"{alone.cpu():5.3f}/{whole.cpu():5.3f}")
                for program in (PIPELINE, MOLVANE):
                    problems += [f"{build} {program} {name}: {p}" for p in runs[(build, program)].problems]
            print(line + f" | {load_average().split()[0]}", flush=True)
    print()
    for build in builds:
        text = f"{build}: pipeline unsolved or wrong {unsolved[build]}/{len(names)}; CPU of best runs " \
               f"{cpu_total[build]:.1f} s"
        if not args.pipeline_only:
            worst, worst_name = max(excesses[build]) if excesses[build] else (math.nan, "-")
            over = sum(1 for excess, _ in excesses[build] if excess > args.goal_excess)
            gmean = geometric_mean(ratios[build])
            met = gmean <= args.goal_ratio and over == 0
            text += (f"; pipeline/molvane geometric mean {gmean:.3f} (goal <= {args.goal_ratio}); worst excess "
                     f"{worst:+.3f} s ({worst_name}); {over} above {args.goal_excess} s; "
                     f"goal {'met' if met else 'NOT met'}")
        print(text)
    print(f"load at end {load_average()}")
    for problem in problems:
        print("WRONG OR UNSOLVED: " + problem)
    return 2 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
