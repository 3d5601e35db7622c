"""The benchmark's figures: the per-run TSV, and the Markdown summary built from it.

A run is `solved` when the solver printed `s OPTIMUM FOUND` or `s UNSATISFIABLE` within the limit and the
independent check found nothing wrong; PAR-2 charges an unsolved (or wrong) run twice the limit.
"""

import csv
import os
from typing import Dict, List, Optional

from instance_set import category_rank

SOLVED, UNSOLVED, WRONG = "solved", "unsolved", "WRONG"

COLUMNS = ["instance", "category", "solver", "result", "status", "o_cost", "model_cost", "known_optimum",
           "time_s", "cpu_s", "peak_rss_mb", "exit", "limit_signals", "limit_s", "input_note", "wrong_reasons", "notes"]


def write_tsv(rows: List[Dict[str, str]], path: str) -> None:
    with open(path, "w", newline="") as handle:
        writer = csv.DictWriter(handle, fieldnames=COLUMNS, delimiter="\t", lineterminator="\n")
        writer.writeheader()
        for row in rows:
            writer.writerow({column: _tsv_safe(row.get(column, "")) for column in COLUMNS})


def read_tsv(path: str) -> List[Dict[str, str]]:
    with open(path, newline="") as handle:
        return list(csv.DictReader(handle, delimiter="\t"))


def _tsv_safe(value) -> str:
    return str(value).replace("\t", " ").replace("\n", " ")


def par2_seconds(row: Dict[str, str], limit: float) -> float:
    return float(row["time_s"]) if row["result"] == SOLVED else 2 * limit


def solvers_in(rows: List[Dict[str, str]]) -> List[str]:
    return list(dict.fromkeys(row["solver"] for row in rows))


def categories_in(rows: List[Dict[str, str]]) -> List[str]:
    return sorted({row["category"] for row in rows}, key=category_rank)


def by_instance(rows: List[Dict[str, str]]) -> Dict[str, Dict[str, Dict[str, str]]]:
    table: Dict[str, Dict[str, Dict[str, str]]] = {}
    for row in rows:
        table.setdefault(row["instance"], {})[row["solver"]] = row
    return table


def category_table(rows: List[Dict[str, str]], limit: float) -> List[str]:
    solvers = solvers_in(rows)
    header = ["Category", "Instances"] + [f"{s} solved" for s in solvers] + [f"{s} PAR-2 (s)" for s in solvers]
    if len(solvers) >= 2:
        header.append(f"PAR-2 {solvers[0]}/{solvers[1]}")
    lines = [_md_row(header), _md_row(["---"] * len(header))]
    for category in categories_in(rows) + ["all"]:
        chosen = [row for row in rows if category in ("all", row["category"])]
        count = len({row["instance"] for row in chosen})
        solved, par2 = [], []
        for solver in solvers:
            runs = [row for row in chosen if row["solver"] == solver]
            solved.append(f"{sum(row['result'] == SOLVED for row in runs)}/{len(runs)}")
            par2.append(sum(par2_seconds(row, limit) for row in runs) / len(runs) if runs else None)
        cells = solved + [f"{value:.2f}" if value is not None else "-" for value in par2]
        if len(solvers) >= 2:
            cells.append(f"{par2[0] / par2[1]:.2f}" if par2[0] is not None and par2[1] else "-")
        name = "**all**" if category == "all" else category
        lines.append(_md_row([name, str(count)] + cells))
    return lines


def wrong_answers(rows: List[Dict[str, str]]) -> List[Dict[str, str]]:
    return [row for row in rows if row["result"] == WRONG]


def memory_comparison(rows: List[Dict[str, str]], ours: str, theirs: str) -> Optional[Dict[str, object]]:
    """Worst ratio of our peak memory to theirs, and on how many instances ours is higher."""
    ratios = []
    for instance, runs in by_instance(rows).items():
        if ours in runs and theirs in runs:
            mine, other = float(runs[ours]["peak_rss_mb"] or 0), float(runs[theirs]["peak_rss_mb"] or 0)
            if mine > 0 and other > 0:
                ratios.append((mine / other, instance, mine, other))
    if not ratios:
        return None
    worst = max(ratios)
    return {"worst_ratio": worst[0], "worst_instance": worst[1], "ours_mb": worst[2], "theirs_mb": worst[3],
            "higher": sum(ratio > 1 for ratio, *_ in ratios), "compared": len(ratios),
            "ours_max": max(r[2] for r in ratios), "theirs_max": max(r[3] for r in ratios)}


def markdown_summary(rows: List[Dict[str, str]], limit: float, context: List[str], plots: List[str]) -> str:
    solvers = solvers_in(rows)
    out = ["# Pipeline benchmark", ""]
    out += [f"- {line}" for line in context]
    out += ["", f"Solved = `s OPTIMUM FOUND` or `s UNSATISFIABLE` within {limit:g} s, with an answer that passes the "
            "independent check. PAR-2: mean seconds per instance, an unsolved or wrong run counts "
            f"{2 * limit:g} s.", ""]
    out += category_table(rows, limit)
    out += ["", "## Wrong answers", ""]
    wrong = wrong_answers(rows)
    for solver in solvers:
        out.append(f"- {solver}: {sum(row['solver'] == solver for row in wrong)}")
    for row in wrong:
        out.append(f"  - **WRONG** {row['solver']} on `{row['instance']}`: {row['wrong_reasons']}")
    if len(solvers) >= 2:
        out += _memory_section(rows, solvers[0], solvers[1])
    out += _notes_section(rows)
    if plots:
        out += ["", "## Plots", ""] + [f"![{os.path.splitext(p)[0]}]({p})" for p in plots]
    out += ["", "<details><summary>Per instance</summary>", ""] + _per_instance_table(rows, solvers)
    out += ["", "</details>", ""]
    return "\n".join(out)


def _memory_section(rows, ours, theirs) -> List[str]:
    memory = memory_comparison(rows, ours, theirs)
    if memory is None:
        return []
    return ["", "## Peak memory", "",
            f"- largest peak: {ours} {memory['ours_max']:.1f} MB, {theirs} {memory['theirs_max']:.1f} MB",
            f"- {ours} above {theirs} on {memory['higher']} of {memory['compared']} instances",
            f"- worst ratio {ours}/{theirs}: {memory['worst_ratio']:.2f} on `{memory['worst_instance']}` "
            f"({memory['ours_mb']:.1f} MB vs {memory['theirs_mb']:.1f} MB)"]


def _notes_section(rows) -> List[str]:
    converted = [row for row in rows if row["input_note"]]
    conflicts = [row for row in rows if "MANIFEST conflict" in row["notes"]]
    lines = []
    if converted:
        lines += ["", "## Inputs converted", ""]
        reasons: Dict[str, int] = {}
        for row in converted:
            reasons[f"{row['solver']}: {row['input_note']}"] = reasons.get(f"{row['solver']}: {row['input_note']}", 0) + 1
        lines += [f"- {reason} ({count} instances)" for reason, count in sorted(reasons.items())]
        lines.append("- the pipeline always reads the original file")
    if conflicts:
        lines += ["", "## MANIFEST.tsv conflicts", ""]
        lines += [f"- `{row['instance']}` ({row['solver']}): {row['notes']}" for row in conflicts]
    return lines


def _per_instance_table(rows, solvers) -> List[str]:
    header = ["Instance", "Known"] + [f"{s} {what}" for s in solvers for what in ("result", "cost", "time (s)", "peak MB")]
    lines = [_md_row(header), _md_row(["---"] * len(header))]
    for instance, runs in sorted(by_instance(rows).items(), key=lambda item: (
            category_rank(next(iter(item[1].values()))["category"]), item[0])):
        cells = [f"`{instance}`", next(iter(runs.values()))["known_optimum"]]
        for solver in solvers:
            row = runs.get(solver)
            if row is None:
                cells += ["-"] * 4
                continue
            result = row["result"] if row["result"] != SOLVED else row["status"].split()[0].lower()
            cells += [f"**{result}**" if row["result"] == WRONG else result, row["model_cost"] or row["o_cost"],
                      row["time_s"], row["peak_rss_mb"]]
        lines.append(_md_row(cells))
    return lines


def _md_row(cells: List[str]) -> str:
    return "| " + " | ".join(str(cell).replace("|", "\\|") for cell in cells) + " |"
