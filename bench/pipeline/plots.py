"""Cactus and scatter plots of a benchmark run, drawn by gnuplot (Debian `gnuplot-nox`) as SVG and PNG."""

import os
import shutil
import subprocess
from typing import Dict, List

from solvers import ensure_debian_package
from summary import SOLVED, by_instance, categories_in, solvers_in

_MIN_TIME = 0.01  # seconds: the floor of the log-scale time axes


def draw(rows: List[Dict[str, str]], limit: float, out_dir: str) -> List[str]:
    """Writes cactus.{svg,png} and, with two solvers, scatter.{svg,png}; returns the SVG file names."""
    if not rows or not ensure_debian_package("gnuplot-nox", lambda: shutil.which("gnuplot") is not None):
        return []
    data_dir = os.path.join(out_dir, "plot-data")
    os.makedirs(data_dir, exist_ok=True)
    drawn = []
    scripts = {"cactus": _cactus_script(rows, limit, data_dir)}
    solvers = solvers_in(rows)
    if len(solvers) >= 2:
        scripts["scatter"] = _scatter_script(rows, limit, data_dir, ours=solvers[0], theirs=solvers[1])
    for name, body in scripts.items():
        for terminal, extension in (("svg size 800,560 dynamic font 'sans,13'", "svg"),
                                    (_png_terminal(), "png")):
            script = f"set terminal {terminal}\nset output '{os.path.join(out_dir, name + '.' + extension)}'\n{body}"
            script_path = os.path.join(data_dir, f"{name}.{extension}.gp")
            with open(script_path, "w") as handle:
                handle.write(script)
            subprocess.run(["gnuplot", script_path], check=True)
        drawn.append(name + ".svg")
    return drawn


def _png_terminal() -> str:
    terminals = subprocess.run(["gnuplot", "-e", "set terminal"], capture_output=True, text=True).stderr
    if "pngcairo" in terminals:
        return "pngcairo size 960,672 font 'sans,12'"
    return "png size 960,672"


def _cactus_script(rows, limit, data_dir) -> str:
    plots = []
    for index, solver in enumerate(solvers_in(rows)):
        times = sorted(max(float(row["time_s"]), _MIN_TIME) for row in rows
                       if row["solver"] == solver and row["result"] == SOLVED)
        path = os.path.join(data_dir, f"cactus-{solver}.dat")
        with open(path, "w") as handle:
            handle.write(f"{_MIN_TIME} 0\n")
            for count, seconds in enumerate(times, start=1):
                handle.write(f"{seconds} {count}\n")
            handle.write(f"{limit} {len(times)}\n")
        plots.append(f"'{path}' using 1:2 with steps linewidth 2.5 linecolor {index + 1} "
                     f"title '{solver} ({len(times)} solved)'")
    total = len({row["instance"] for row in rows})
    return "\n".join([
        f"set title 'Instances solved within a time (limit {limit:g} s, {total} instances)'",
        "set xlabel 'time per instance (s, log scale)'", "set ylabel 'instances solved'",
        "set logscale x", f"set xrange [{_MIN_TIME}:{limit}]", f"set yrange [0:{total}]",
        "set key left top", "set grid",
        "plot " + ", \\\n     ".join(plots), ""])


def _scatter_script(rows, limit, data_dir, ours, theirs) -> str:
    plots = []
    for index, category in enumerate(categories_in(rows)):
        path = os.path.join(data_dir, f"scatter-{category}.dat".replace("/", "_").replace(" ", "_"))
        with open(path, "w") as handle:
            for instance, runs in by_instance(rows).items():
                if ours in runs and theirs in runs and runs[ours]["category"] == category:
                    handle.write(f"{_plotted_time(runs[theirs], limit)} {_plotted_time(runs[ours], limit)}\n")
        plots.append(f"'{path}' using 1:2 with points pointtype {5 + 2 * (index % 4)} pointsize 1.3 "
                     f"linecolor {index + 1} title '{category}'")
    plots.append("x with lines dashtype 2 linecolor rgb '#888888' notitle")
    pairs = [runs for runs in by_instance(rows).values() if ours in runs and theirs in runs]
    both_unsolved = sum(runs[ours]["result"] != SOLVED and runs[theirs]["result"] != SOLVED for runs in pairs)
    upper = limit * 1.3
    return "\n".join([
        f'set title "Time per instance: {ours} against {theirs}\\n(unsolved at the {limit:g} s limit; '
        f'{both_unsolved} unsolved by both, in the top right corner)"',
        f"set xlabel '{theirs} time (s, log scale)'", f"set ylabel '{ours} time (s, log scale)'",
        "set logscale xy", f"set xrange [{_MIN_TIME}:{upper}]", f"set yrange [{_MIN_TIME}:{upper}]",
        "set size square", "set key outside right top", "set grid",
        f"set arrow from {limit},{_MIN_TIME} to {limit},{upper} nohead dashtype 3 linecolor rgb '#cc0000'",
        f"set arrow from {_MIN_TIME},{limit} to {upper},{limit} nohead dashtype 3 linecolor rgb '#cc0000'",
        f"set label '{ours} faster' at graph 0.72, graph 0.06 textcolor rgb '#666666'",
        f"set label '{theirs} faster' at graph 0.06, graph 0.72 textcolor rgb '#666666'",
        "plot " + ", \\\n     ".join(plots), ""])


def _plotted_time(row: Dict[str, str], limit: float) -> float:
    if row["result"] != SOLVED:
        return limit
    return min(max(float(row["time_s"]), _MIN_TIME), limit)

