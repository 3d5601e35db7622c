"""Checking a solver's printed answer against the instance, independently of the solver's own claims.

A solver's output follows the MaxSAT-evaluation convention: `s STATUS`, `o COST` lines, `v` lines with the
model (a 0/1 string for header-less input, a list of literals otherwise; several `v` lines are joined).
The check recomputes the cost from the model, checks every hard clause, and compares with the solver's `o`
figure and with the known optimum. A WRONG verdict means the answer is provably false; anything merely odd
(no `o` line, a short model) is a note.
"""

import re
from dataclasses import dataclass, field
from typing import List, Optional, Tuple

from instance_reader import Instance, evaluate

OPTIMUM = "OPTIMUM FOUND"
SATISFIABLE = "SATISFIABLE"
UNSATISFIABLE = "UNSATISFIABLE"
UNKNOWN = "UNKNOWN"
STATUSES = (OPTIMUM, SATISFIABLE, UNSATISFIABLE, UNKNOWN)


@dataclass
class SolverOutput:
    status: str = ""  # the text of the last `s` line, "" when there is none
    costs: List[int] = field(default_factory=list)  # every `o` value, in order
    v_tokens: Optional[List[str]] = None  # all `v` lines' tokens joined; None when no `v` line
    notes: List[str] = field(default_factory=list)


@dataclass
class KnownOptimum:
    """What the instance folder's MANIFEST.tsv says about the optimum."""

    cost: Optional[int] = None
    unsatisfiable: bool = False
    proved: bool = True  # False: `cost` is only the best cost known to be reachable

    def describe(self) -> str:
        if self.unsatisfiable:
            return "UNSATISFIABLE"
        if self.cost is None:
            return ""
        return str(self.cost) if self.proved else f"<={self.cost}"


@dataclass
class Check:
    wrong: List[str] = field(default_factory=list)  # reasons the answer is provably false
    notes: List[str] = field(default_factory=list)
    model_cost: Optional[int] = None  # recomputed cost of a model that satisfies every hard clause
    manifest_conflicts: List[str] = field(default_factory=list)  # a checked model contradicts MANIFEST.tsv

    @property
    def is_wrong(self) -> bool:
        return bool(self.wrong)


_S_LINE = re.compile(r"^s\s+(.*?)\s*$")


def parse_output(text: str) -> SolverOutput:
    output = SolverOutput()
    statuses = []
    for line in text.splitlines():
        if line.startswith("s ") or line == "s":
            statuses.append(_S_LINE.match(line).group(1))
        elif line.startswith("o ") or line == "o":
            try:
                output.costs.append(int(line[1:].strip()))
            except ValueError:
                output.notes.append(f"unreadable o line '{line[:60]}'")
        elif line.startswith("v ") or line == "v":
            output.v_tokens = (output.v_tokens or []) + line[1:].split()
    if statuses:
        output.status = statuses[-1]
    if len(statuses) > 1:
        output.notes.append(f"{len(statuses)} s lines: {' / '.join(statuses)}")
    if output.status and output.status not in STATUSES:
        output.notes.append(f"unknown status '{output.status}'")
    return output


class ModelError(Exception):
    pass


def decode_model(tokens: List[str], num_vars: int, binary_expected: bool) -> Tuple[List[bool], List[str]]:
    """Truth values indexed by variable (unmentioned variables are false), plus notes on oddities.

    `binary_expected`: the solver read header-less input, so its model should be a 0/1 string.
    """
    joined = "".join(tokens)
    looks_binary = bool(joined) and set(joined) <= {"0", "1"}
    if binary_expected and (looks_binary or not joined):
        return _decode_binary(joined, num_vars)
    if not binary_expected and len(tokens) == 1 and looks_binary and len(joined) == num_vars > 1:
        values, notes = _decode_binary(joined, num_vars)
        return values, notes + ["0/1 string for classic input"]
    values, notes = _decode_literals(tokens, num_vars)
    if binary_expected:
        notes.append("literal list for header-less input")
    return values, notes


def _decode_binary(bits: str, num_vars: int) -> Tuple[List[bool], List[str]]:
    notes = []
    if len(bits) != num_vars:
        notes.append(f"0/1 string has {len(bits)} values for {num_vars} variables")
    values = [False] * (num_vars + 1)
    for index, bit in enumerate(bits[:num_vars], start=1):
        values[index] = bit == "1"
    return values, notes


def _decode_literals(tokens: List[str], num_vars: int) -> Tuple[List[bool], List[str]]:
    values = [False] * (num_vars + 1)
    seen = [False] * (num_vars + 1)
    beyond = 0
    for token in tokens:
        try:
            literal = int(token)
        except ValueError:
            raise ModelError(f"'{token[:20]}' in the v line is not a literal") from None
        if literal == 0:
            continue
        var = abs(literal)
        if var > num_vars:
            beyond += 1
            continue
        if seen[var] and values[var] != (literal > 0):
            raise ModelError(f"variable {var} is given both values")
        seen[var], values[var] = True, literal > 0
    notes = []
    missing = num_vars - sum(seen[1:])
    if missing:
        notes.append(f"{missing} variables not in the model (taken as false)")
    if beyond:
        notes.append(f"{beyond} literals beyond variable {num_vars} ignored")
    return values, notes


def check_answer(instance: Instance, output: SolverOutput, known: KnownOptimum,
                 binary_expected: Optional[bool] = None) -> Check:
    """`binary_expected` defaults to the instance's own form; pass False for a solver given a classic copy."""
    check = Check(notes=list(output.notes))
    if binary_expected is None:
        binary_expected = instance.header_less
    status = output.status
    claims_model = status in (OPTIMUM, SATISFIABLE)
    if output.v_tokens is None and claims_model and instance.num_vars == 0:
        output.v_tokens = []  # nothing to assign: an absent v line is the empty model
    if output.v_tokens is not None and (claims_model or status == UNSATISFIABLE):
        _check_model(instance, output, check, binary_expected)
    elif status == OPTIMUM:
        check.wrong.append("OPTIMUM FOUND without a model")
    if status == OPTIMUM and check.model_cost is not None:
        _compare_optimum_claim(check.model_cost, known, check)
    if status == UNSATISFIABLE:
        _check_unsat_claim(known, check)
    if check.model_cost is not None:
        _compare_model_with_manifest(check.model_cost, known, check)
    return check


def _check_model(instance: Instance, output: SolverOutput, check: Check, binary_expected: bool) -> None:
    try:
        values, notes = decode_model(output.v_tokens, instance.num_vars, binary_expected)
    except ModelError as error:
        check.wrong.append(f"unreadable model: {error}")
        return
    check.notes.extend(notes)
    violated, cost = evaluate(instance, values)
    if violated is not None:
        check.wrong.append(f"model falsifies hard clause #{violated + 1}: {_short(instance.hard[violated])}")
        return
    if output.status == UNSATISFIABLE:
        check.wrong.append("UNSATISFIABLE, yet its own model satisfies every hard clause")
    check.model_cost = cost
    if not output.costs:
        check.notes.append("no o line")
    elif output.costs[-1] != cost:
        check.wrong.append(f"o {output.costs[-1]} but the model costs {cost}")


def _compare_optimum_claim(cost: int, known: KnownOptimum, check: Check) -> None:
    if known.cost is None or cost <= known.cost:
        return
    if known.proved:
        check.wrong.append(f"OPTIMUM {cost}, known optimum {known.cost}")
    else:
        check.wrong.append(f"OPTIMUM {cost}, but cost {known.cost} is known to be reachable")


def _check_unsat_claim(known: KnownOptimum, check: Check) -> None:
    if known.cost is not None:
        check.wrong.append(f"UNSATISFIABLE, known optimum {known.cost}")
    elif not known.unsatisfiable:
        check.notes.append("UNSATISFIABLE not confirmed by MANIFEST.tsv")


def _compare_model_with_manifest(cost: int, known: KnownOptimum, check: Check) -> None:
    if known.unsatisfiable:
        check.manifest_conflicts.append("a checked model satisfies every hard clause, MANIFEST says UNSATISFIABLE")
    elif known.cost is not None and cost < known.cost:
        if known.proved:
            check.manifest_conflicts.append(f"checked model costs {cost}, below the recorded optimum {known.cost}")
        else:
            check.notes.append(f"better than the best known cost {known.cost}")


def _short(literals: List[int]) -> str:
    text = " ".join(map(str, literals[:8]))
    return f"[{text}{' ...' if len(literals) > 8 else ''}]"
