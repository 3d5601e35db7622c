#!/usr/bin/env python3
"""Pipeline benchmark: runs truvik_to_molvane and sat4j's MaxSAT solver side by side over a folder of
instances, checks every answer independently, and writes a TSV, a Markdown summary and plots.

    bench/pipeline/run_benchmark.py                        # all of ../shared/bench/instances, 30 s each
    bench/pipeline/run_benchmark.py --limit 10 --category industrial --filter 'auction'
    bench/pipeline/run_benchmark.py --replot bench/results/results.tsv --publish

Run `--help` for every option.
"""

import argparse
import datetime
import os
import platform
import re
import select
import shutil
import signal
import sys
from dataclasses import dataclass, field
from typing import Dict, List, Optional

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import plots  # noqa: E402
import solvers  # noqa: E402
import summary  # noqa: E402
from answer_check import OPTIMUM, UNSATISFIABLE, check_answer, parse_output  # noqa: E402
from instance_reader import InstanceError, read_instance  # noqa: E402
from instance_set import InstanceFile, discover  # noqa: E402
from process_runner import RunResult, collect, start_limited  # noqa: E402

CHECKOUT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_INSTANCES = os.path.join(os.path.dirname(CHECKOUT), "shared", "bench", "instances")
DEFAULT_BIN = os.path.join(CHECKOUT, "build", "bin")
DEFAULT_OUT = os.path.join(CHECKOUT, "bench", "results")
DEFAULT_PUBLISH = os.path.join(CHECKOUT, "bench", "pipeline", "report")
CONTEXT_FILE = "run-context.txt"


def parse_arguments(argv: List[str]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.ArgumentDefaultsHelpFormatter)
    parser.add_argument("--instances", default=DEFAULT_INSTANCES,
                        help="folder of instances; first-level folders are categories, optima from MANIFEST.tsv")
    parser.add_argument("--limit", type=float, default=30.0, help="seconds per instance and solver")
    parser.add_argument("--grace", type=float, default=5.0, help="seconds between SIGTERM and SIGKILL")
    parser.add_argument("--solvers", default=",".join((solvers.PIPELINE, solvers.SAT4J)),
                        help="comma-separated, from: " + ", ".join(solvers.ALL_SOLVERS))
    parser.add_argument("--category", action="append", default=[], help="only this category (repeatable)")
    parser.add_argument("--filter", default="", help="only instances whose relative path matches this regex")
    parser.add_argument("--jobs", type=int, default=1,
                        help="runs at a time; more than 1 distorts timings on a small machine")
    parser.add_argument("--bin-dir", default=DEFAULT_BIN, help="directory holding truvik_to_molvane and its stages")
    parser.add_argument("--baseline-bin-dir", default="",
                        help="another build's bin directory, run as solver 'baseline' right after ours on each "
                             "instance (e.g. from bench/pipeline/build_commit.sh)")
    parser.add_argument("--out", default=DEFAULT_OUT, help="results folder (TSV, summary, plots, logs)")
    parser.add_argument("--keep-run-files", action="store_true",
                        help="keep the pipeline's run files (moved next to the logs) instead of deleting them")
    parser.add_argument("--no-plots", action="store_true", help="skip the plots")
    parser.add_argument("--note", action="append", default=[],
                        help="a line for the summary's run description, e.g. which commit was built (repeatable)")
    parser.add_argument("--replot", metavar="TSV", help="no runs: rebuild summary and plots from a results TSV")
    parser.add_argument("--publish", nargs="?", const=DEFAULT_PUBLISH, metavar="DIR",
                        help=f"also copy summary.md and the plots to DIR (default {DEFAULT_PUBLISH})")
    args = parser.parse_args(argv)
    args.solvers = [name.strip() for name in args.solvers.split(",") if name.strip()]
    unknown = [name for name in args.solvers if name not in solvers.ALL_SOLVERS]
    if unknown or not args.solvers:
        parser.error(f"unknown solver(s) {', '.join(unknown) or '(none given)'}")
    if args.baseline_bin_dir and solvers.BASELINE not in args.solvers:
        args.solvers.insert(1 if args.solvers[:1] == [solvers.PIPELINE] else 0, solvers.BASELINE)
    if solvers.BASELINE in args.solvers and not args.baseline_bin_dir:
        parser.error("solver 'baseline' needs --baseline-bin-dir")
    if args.limit <= 0 or args.grace < 0 or args.jobs < 1:
        parser.error("--limit must be positive, --grace not negative, --jobs at least 1")
    return args


@dataclass
class Task:
    instance: InstanceFile
    solver: str


@dataclass
class InstanceState:
    """An instance whose runs are under way: parsed once, finished when every solver has reported."""

    item: InstanceFile
    parsed: object = None  # instance_reader.Instance, or None when the checker could not read it
    parse_error: str = ""
    rows: Dict[str, Dict[str, str]] = field(default_factory=dict)


class Benchmark:
    def __init__(self, args: argparse.Namespace, instances: List[InstanceFile], sat4j_jar: Optional[str]):
        self.args = args
        self.instances = instances
        self.sat4j_jar = sat4j_jar
        self.states: Dict[str, InstanceState] = {}
        self.finished_rows: List[Dict[str, str]] = []
        self.done_instances = 0
        self.active: Dict[int, tuple] = {}  # result pipe -> (worker pid, task, invocation, log prefix)

    def run(self) -> List[Dict[str, str]]:
        pending = [Task(item, solver) for item in self.instances for solver in self.args.solvers]
        try:
            while pending or self.active:
                while pending and len(self.active) < self.args.jobs:
                    self._start(pending.pop(0))
                self._finish_one()
        except KeyboardInterrupt:
            self._abort_active()
            print("bench: interrupted; writing what has finished", file=sys.stderr)
        return self.finished_rows

    def _state(self, item: InstanceFile) -> InstanceState:
        if item.name not in self.states:
            state = InstanceState(item)
            try:
                state.parsed = read_instance(item.path)
            except (InstanceError, OSError) as error:
                state.parse_error = str(error)
            self.states[item.name] = state
        return self.states[item.name]

    def _log_prefix(self, task: Task) -> str:
        prefix = os.path.join(self.args.out, "logs", task.solver, task.instance.name)
        os.makedirs(os.path.dirname(prefix), exist_ok=True)
        return prefix

    def _invocation(self, task: Task, state: InstanceState, log_prefix: str) -> solvers.Invocation:
        if task.solver in (solvers.PIPELINE, solvers.BASELINE):
            keep = log_prefix + ".runfile" if self.args.keep_run_files else None
            bin_dir = self.args.bin_dir if task.solver == solvers.PIPELINE else self.args.baseline_bin_dir
            return solvers.pipeline_invocation(bin_dir, task.instance.path, keep)
        converted = os.path.join(self.args.out, "converted", task.instance.name + ".wcnf")
        os.makedirs(os.path.dirname(converted), exist_ok=True)
        if state.parsed is None:
            return solvers.Invocation(["java", "-jar", self.sat4j_jar, task.instance.path], os.path.dirname(converted))
        return solvers.sat4j_invocation(self.sat4j_jar, state.parsed, task.instance.path, converted)

    def _start(self, task: Task) -> None:
        state = self._state(task.instance)
        log_prefix = self._log_prefix(task)
        invocation = self._invocation(task, state, log_prefix)
        worker, pipe = start_limited(invocation.argv, invocation.cwd, log_prefix + ".out", log_prefix + ".err",
                                     self.args.limit, self.args.grace)
        self.active[pipe] = (worker, task, invocation, log_prefix)

    def _finish_one(self) -> None:
        ready, _, _ = select.select(list(self.active), [], [])
        pipe = ready[0]
        worker, task, invocation, log_prefix = self.active.pop(pipe)
        result = collect(worker, pipe)
        if invocation.cleanup and result.main_pid:
            invocation.cleanup(result.main_pid)
        state = self.states[task.instance.name]
        with open(log_prefix + ".out", errors="replace") as handle:
            output = parse_output(handle.read())
        state.rows[task.solver] = self._row(task, state, invocation, result, output)
        if len(state.rows) == len(self.args.solvers):
            self._finish_instance(state)

    def _row(self, task, state, invocation, result: RunResult, output) -> Dict[str, str]:
        row = {"instance": task.instance.name, "category": task.instance.category, "solver": task.solver,
               "status": output.status, "o_cost": str(output.costs[-1]) if output.costs else "",
               "known_optimum": task.instance.known.describe(), "time_s": f"{result.wall_seconds:.3f}",
               "cpu_s": f"{result.cpu_seconds:.3f}",
               "peak_rss_mb": f"{result.peak_rss_kb / 1024:.1f}", "exit": _exit_text(result),
               "limit_signals": result.sent, "limit_s": f"{self.args.limit:g}", "input_note": invocation.input_note}
        notes, wrong, model_cost = list(output.notes), [], ""
        if state.parsed is None:
            notes.append(f"not checked: checker cannot read the instance: {state.parse_error}")
        else:
            binary_expected = state.parsed.header_less and not invocation.input_note
            check = check_answer(state.parsed, output, task.instance.known, binary_expected)
            wrong, notes = check.wrong, check.notes
            notes += [f"MANIFEST conflict: {text}" for text in check.manifest_conflicts]
            model_cost = "" if check.model_cost is None else str(check.model_cost)
        if result.error:
            notes.append(f"run error: {result.error}")
        if result.stray:
            notes.append("processes survived SIGKILL")
        row.update(model_cost=model_cost, wrong_reasons="; ".join(wrong), notes="; ".join(notes))
        row["result"] = _result(row, result, output, self.args.limit, checked=state.parsed is not None)
        return row

    def _finish_instance(self, state: InstanceState) -> None:
        _cross_check(state.rows)
        self.done_instances += 1
        for solver in self.args.solvers:
            row = state.rows[solver]
            self.finished_rows.append(row)
            _print_run(row, self.done_instances, len(self.instances))
        del self.states[state.item.name]
        # The TSV is rewritten after every instance, so an interrupted run still leaves its figures.
        summary.write_tsv(self.finished_rows, os.path.join(self.args.out, "results.tsv"))

    def _abort_active(self) -> None:
        for pipe, (worker, *_rest) in list(self.active.items()):
            try:
                os.kill(worker, signal.SIGTERM)
            except ProcessLookupError:
                pass
            collect(worker, pipe)
        self.active.clear()


def _exit_text(result: RunResult) -> str:
    if result.signal_name:
        return result.signal_name
    return "" if result.exit_code is None else str(result.exit_code)


def _result(row: Dict[str, str], result: RunResult, output, limit: float, checked: bool) -> str:
    if row["wrong_reasons"]:
        return summary.WRONG
    proved = output.status in (OPTIMUM, UNSATISFIABLE)
    in_time = not result.sent and result.wall_seconds <= limit and not result.error
    return summary.SOLVED if proved and in_time and checked else summary.UNSOLVED


def _cross_check(rows: Dict[str, Dict[str, str]]) -> None:
    """One solver's checked model refutes another's OPTIMUM claim with a higher cost, or its UNSAT claim."""
    checked = [(int(row["model_cost"]), solver) for solver, row in rows.items() if row["model_cost"]]
    if not checked:
        return
    best_cost, best_solver = min(checked)
    for solver, row in rows.items():
        reason = ""
        if row["status"] == OPTIMUM and row["model_cost"] and int(row["model_cost"]) > best_cost:
            reason = f"OPTIMUM {row['model_cost']}, but {best_solver} found a checked model of cost {best_cost}"
        elif row["status"] == UNSATISFIABLE:
            reason = f"UNSATISFIABLE, but {best_solver} found a model satisfying every hard clause"
        if reason and solver != best_solver:
            row["wrong_reasons"] = "; ".join(filter(None, [row["wrong_reasons"], reason]))
            row["result"] = summary.WRONG


def _print_run(row: Dict[str, str], done: int, total: int) -> None:
    cost = row["model_cost"] or row["o_cost"] or "-"
    line = (f"[{done:3}/{total}] {row['instance'][:58]:58} {row['solver']:8} {row['status'] or '(no s line)':14} "
            f"cost={cost:>8} {float(row['time_s']):7.2f}s {float(row['peak_rss_mb']):7.1f}MB  {row['result']}")
    if row["result"] == summary.WRONG:
        line += f"  <<< WRONG ANSWER: {row['wrong_reasons']}"
    print(line, flush=True)


def select_instances(args) -> List[InstanceFile]:
    instances = discover(args.instances)
    if args.category:
        instances = [item for item in instances if item.category in args.category]
    if args.filter:
        pattern = re.compile(args.filter)
        instances = [item for item in instances if pattern.search(item.name)]
    return instances


def _shown_path(path: str) -> str:
    """Relative to the checkout when that is short, so a published summary names no one's home folder."""
    relative = os.path.relpath(path, CHECKOUT)
    return path if relative.startswith(os.path.join("..", "..")) else relative


def run_context(args, instance_count: int, limit: float) -> List[str]:
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as handle:
            cpu = next(line.split(":", 1)[1].strip() for line in handle if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    context = [f"date: {datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}",
               f"machine: {cpu}, {os.cpu_count()} cores, Linux {platform.release()}; "
               f"load average at start {os.getloadavg()[0]:.2f}",
               f"instances: `{_shown_path(args.instances)}` ({instance_count})",
               f"time limit {limit:g} s per instance and solver (SIGTERM to the process group, SIGKILL "
               f"{args.grace:g} s later), {args.jobs} run(s) at a time; wall-clock time; peak memory = largest "
               "resident set of any process of the run"]
    if args.baseline_bin_dir:
        context.append(f"pipeline: `{_shown_path(args.bin_dir)}`; baseline: `{_shown_path(args.baseline_bin_dir)}`")
    return context + args.note


def read_context(tsv_path: str) -> List[str]:
    """The run's description saved beside its TSV, if it is there."""
    path = os.path.join(os.path.dirname(os.path.abspath(tsv_path)), CONTEXT_FILE)
    if not os.path.exists(path):
        return []
    with open(path) as handle:
        return [line.rstrip("\n") for line in handle if line.strip()]


def report(rows, limit: float, args, context: List[str]) -> None:
    os.makedirs(args.out, exist_ok=True)
    drawn = [] if args.no_plots else plots.draw(rows, limit, args.out)
    text = summary.markdown_summary(rows, limit, context, drawn)
    with open(os.path.join(args.out, "summary.md"), "w") as handle:
        handle.write(text)
    print()
    print("\n".join(summary.category_table(rows, limit)))
    wrong = summary.wrong_answers(rows)
    print(f"\nwrong answers: {len(wrong)}" + ("  <<< WRONG ANSWERS, see summary.md" if wrong else ""))
    print(f"results: {os.path.join(args.out, 'results.tsv')}, {os.path.join(args.out, 'summary.md')}")
    if args.publish:
        os.makedirs(args.publish, exist_ok=True)
        for name in ["summary.md"] + [p for d in drawn for p in (d, d.replace(".svg", ".png"))]:
            shutil.copy(os.path.join(args.out, name), args.publish)
        print(f"published: {args.publish}")


def main(argv: List[str]) -> int:
    args = parse_arguments(argv)
    args.out = os.path.abspath(args.out)
    if args.replot:
        rows = summary.read_tsv(args.replot)
        if not rows:
            print(f"bench: {args.replot}: no rows", file=sys.stderr)
            return 1
        limit = float(rows[0]["limit_s"])
        report(rows, limit, args, read_context(args.replot) + [f"summary rebuilt from `{_shown_path(os.path.abspath(args.replot))}`"])
        return 0
    args.instances = os.path.abspath(args.instances)
    args.bin_dir = os.path.abspath(args.bin_dir)
    if args.baseline_bin_dir:
        args.baseline_bin_dir = os.path.abspath(args.baseline_bin_dir)
    instances = select_instances(args)
    if not instances:
        print(f"bench: no instances selected in {args.instances}", file=sys.stderr)
        return 1
    front_end = os.path.join(args.bin_dir, "truvik_to_molvane")
    if solvers.PIPELINE in args.solvers and not os.access(front_end, os.X_OK):
        print(f"bench: {front_end} not found; build first (scripts/setup.sh) or pass --bin-dir", file=sys.stderr)
        return 1
    baseline_front_end = os.path.join(args.baseline_bin_dir, "truvik_to_molvane")
    if solvers.BASELINE in args.solvers and not os.access(baseline_front_end, os.X_OK):
        print(f"bench: {baseline_front_end} not found", file=sys.stderr)
        return 1
    sat4j_jar = solvers.prepare_sat4j() if solvers.SAT4J in args.solvers else None
    if solvers.SAT4J in args.solvers and sat4j_jar is None:
        print("bench: sat4j is not available; drop it with --solvers pipeline", file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    context = run_context(args, len(instances), args.limit)
    print("\n".join(context), flush=True)
    with open(os.path.join(args.out, CONTEXT_FILE), "w") as handle:
        handle.write("\n".join(context) + "\n")
    rows = Benchmark(args, instances, sat4j_jar).run()
    if not rows:
        return 1
    context.append(f"load average at the end {os.getloadavg()[0]:.2f} (on {os.cpu_count()} cores: above that, "
                   "runs waited for a CPU and wall times are inflated; cpu_s in the TSV is not)")
    with open(os.path.join(args.out, CONTEXT_FILE), "w") as handle:
        handle.write("\n".join(context) + "\n")
    report(rows, args.limit, args, context)
    return 2 if summary.wrong_answers(rows) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
