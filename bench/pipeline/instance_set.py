"""The instance folder: which files are instances, their categories, and what MANIFEST.tsv knows of them."""

import csv
import os
import re
from dataclasses import dataclass
from typing import Dict, List

from answer_check import KnownOptimum

MANIFEST = "MANIFEST.tsv"


def shared_bench_folder(checkout: str) -> str:
    """`shared/bench` beside the checkout, or beside one of its parents (a worktree sits deeper)."""
    folder = os.path.dirname(checkout)
    while True:
        candidate = os.path.join(folder, "shared", "bench")
        if os.path.isdir(candidate) or os.path.dirname(folder) == folder:
            return candidate
        folder = os.path.dirname(folder)

# Categories in the order reports show them; any other first-level folder follows, sorted.
CATEGORY_ORDER = ["edge-cases", "industrial", "crafted", "random"]
_INSTANCE_NAME = re.compile(r"\.(w?cnf|dimacs)(\.(gz|xz|bz2|lzma))?$", re.IGNORECASE)
# Notes that say the recorded cost is only reachable, not proved optimal.
_UNPROVED = re.compile(r"not (re-)?proved|best known|as upper bound", re.IGNORECASE)


@dataclass
class InstanceFile:
    path: str  # absolute
    name: str  # relative to the folder, with '/' separators
    category: str
    known: KnownOptimum


def category_rank(category: str) -> tuple:
    if category in CATEGORY_ORDER:
        return (CATEGORY_ORDER.index(category), "")
    return (len(CATEGORY_ORDER), category)


def discover(folder: str) -> List[InstanceFile]:
    """Every instance file under `folder` (those MANIFEST.tsv lists, plus files named like instances)."""
    folder = os.path.abspath(folder)
    manifest = read_manifest(os.path.join(folder, MANIFEST))
    found = []
    for root, dirs, files in os.walk(folder):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for file_name in sorted(files):
            path = os.path.join(root, file_name)
            name = os.path.relpath(path, folder).replace(os.sep, "/")
            if name not in manifest and not _INSTANCE_NAME.search(file_name):
                continue
            category = name.split("/")[0] if "/" in name else "(top level)"
            found.append(InstanceFile(path, name, category, manifest.get(name, KnownOptimum())))
    found.sort(key=lambda item: (category_rank(item.category), item.name))
    return found


def read_manifest(path: str) -> Dict[str, KnownOptimum]:
    if not os.path.exists(path):
        return {}
    known = {}
    with open(path, newline="") as handle:
        for row in csv.DictReader(handle, delimiter="\t"):
            known[row["file"]] = parse_known_optimum(row.get("known_optimum", ""), row.get("notes", ""))
    return known


def parse_known_optimum(text: str, notes: str) -> KnownOptimum:
    text = (text or "").strip()
    if text.upper() == "UNSATISFIABLE":
        return KnownOptimum(unsatisfiable=True)
    if re.fullmatch(r"\d+", text):
        return KnownOptimum(cost=int(text), proved=not _UNPROVED.search(notes or ""))
    return KnownOptimum()
