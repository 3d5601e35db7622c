"""Reading MaxSAT instances for the benchmark's own answer checker.

Written independently of the solvers' reader on purpose: a fault shared by the solver and the checker would
otherwise go unseen. Accepted forms:
  - classic: comment lines, `p wcnf N M TOP` (a clause is hard when its weight >= TOP), `p wcnf N M` (all
    soft), `p cnf N M` (all soft with weight 1); clauses may span lines; a line starting with `%` ends the
    clauses (SATLIB files);
  - header-less (2022): `h LITS 0` is hard, `W LITS 0` is soft with weight W, one clause per line;
  - any of them gzip-, xz- or bzip2-compressed, recognised by magic bytes rather than by file name.
Weights are Python integers, so no sum can overflow.
"""

import bz2
import gzip
import lzma
from dataclasses import dataclass, field
from typing import List, Optional, Tuple


class InstanceError(Exception):
    """Malformed instance: the message names the file and line."""


@dataclass
class Instance:
    path: str
    header_less: bool
    num_vars: int = 0
    top: Optional[int] = None  # classic `p wcnf N M TOP` only
    hard: List[List[int]] = field(default_factory=list)
    soft: List[Tuple[int, List[int]]] = field(default_factory=list)  # (weight, literals)
    notes: List[str] = field(default_factory=list)
    compression: str = ""  # "", "gzip", "xz" or "bzip2"
    percent_end_marker: bool = False  # a `%` line ended the clauses
    comments_among_clauses: bool = False  # comment lines after the header
    missing_top: bool = False  # `p wcnf N M` without TOP

    def soft_weight_sum(self) -> int:
        return sum(weight for weight, _ in self.soft)


_MAGIC = [
    (b"\x1f\x8b", "gzip", gzip.decompress),
    (b"\xfd7zXZ\x00", "xz", lzma.decompress),
    (b"BZh", "bzip2", bz2.decompress),
]


def read_bytes(path: str) -> Tuple[bytes, str]:
    """The file's content, decompressed when its first bytes say it is compressed."""
    with open(path, "rb") as handle:
        raw = handle.read()
    for magic, name, decompress in _MAGIC:
        if raw.startswith(magic):
            try:
                return decompress(raw), name
            except Exception as error:  # corrupt archive: report it like any bad input
                raise InstanceError(f"{path}: cannot decompress ({name}): {error}") from error
    return raw, ""


def read_instance(path: str) -> Instance:
    data, compression = read_bytes(path)
    lines = data.decode("utf-8", errors="replace").splitlines()
    header_index = _find_header(lines)
    if header_index is None:
        instance = _parse_header_less(path, lines)
    else:
        instance = _parse_classic(path, lines, header_index)
    instance.compression = compression
    return instance


def _is_comment(stripped: str) -> bool:
    return stripped.startswith("c")


def _find_header(lines: List[str]) -> Optional[int]:
    """Index of the `p` line, or None for the header-less form (decided by the first non-comment line)."""
    for index, line in enumerate(lines):
        stripped = line.strip()
        if not stripped or _is_comment(stripped):
            continue
        return index if stripped.startswith("p") else None
    return None


def _parse_int(path: str, line_number: int, token: str, what: str) -> int:
    try:
        return int(token)
    except ValueError:
        raise InstanceError(f"{path}:{line_number}: {what} expected, found '{token}'") from None


def _parse_header(path: str, line_number: int, line: str) -> Tuple[str, int, int, Optional[int]]:
    tokens = line.split()
    if len(tokens) < 4 or tokens[1] not in ("cnf", "wcnf") or len(tokens) > 5:
        raise InstanceError(f"{path}:{line_number}: bad problem line '{line.strip()}'")
    kind = tokens[1]
    if kind == "cnf" and len(tokens) != 4:
        raise InstanceError(f"{path}:{line_number}: bad problem line '{line.strip()}'")
    num_vars = _parse_int(path, line_number, tokens[2], "number of variables")
    num_clauses = _parse_int(path, line_number, tokens[3], "number of clauses")
    top = _parse_int(path, line_number, tokens[4], "top weight") if len(tokens) == 5 else None
    if num_vars < 0 or num_clauses < 0 or (top is not None and top <= 0):
        raise InstanceError(f"{path}:{line_number}: negative or zero figure in '{line.strip()}'")
    return kind, num_vars, num_clauses, top


def _parse_classic(path: str, lines: List[str], header_index: int) -> Instance:
    kind, declared_vars, declared_clauses, top = _parse_header(path, header_index + 1, lines[header_index])
    instance = Instance(path=path, header_less=False, top=top)
    instance.missing_top = kind == "wcnf" and top is None
    weighted = kind == "wcnf"
    max_var = 0
    weight: Optional[int] = None
    literals: List[int] = []
    clause_line = 0
    for line_number, line in enumerate(lines[header_index + 1:], start=header_index + 2):
        stripped = line.strip()
        if not stripped:
            continue
        if stripped.startswith("%"):
            instance.percent_end_marker = True
            break
        if _is_comment(stripped):
            instance.comments_among_clauses = True
            continue
        for token in stripped.split():
            if weighted and weight is None:
                weight = _parse_int(path, line_number, token, "clause weight")
                if weight < 0:
                    raise InstanceError(f"{path}:{line_number}: negative weight {weight}")
                clause_line = line_number
                continue
            literal = _parse_int(path, line_number, token, "literal")
            if literal != 0:
                literals.append(literal)
                max_var = max(max_var, abs(literal))
                continue
            _add_classic_clause(instance, weight if weighted else 1, literals)
            weight, literals = None, []
    if literals or weight is not None:
        instance.notes.append(f"last clause (line {clause_line}) not ended by 0: taken as complete")
        _add_classic_clause(instance, weight if weighted and weight is not None else 1, literals)
    clauses = len(instance.hard) + len(instance.soft)
    if clauses != declared_clauses:
        instance.notes.append(f"header declares {declared_clauses} clauses, file has {clauses}")
    if max_var > declared_vars:
        instance.notes.append(f"header declares {declared_vars} variables, clauses use {max_var}")
    instance.num_vars = max(declared_vars, max_var)
    return instance


def _add_classic_clause(instance: Instance, weight: int, literals: List[int]) -> None:
    if instance.top is not None and weight >= instance.top:
        instance.hard.append(literals)
    else:
        instance.soft.append((weight, literals))


def _parse_header_less(path: str, lines: List[str]) -> Instance:
    instance = Instance(path=path, header_less=True)
    max_var = 0
    for line_number, line in enumerate(lines, start=1):
        stripped = line.strip()
        if not stripped or _is_comment(stripped):
            continue
        tokens = stripped.split()
        if tokens[-1] != "0":
            raise InstanceError(f"{path}:{line_number}: clause not ended by 0")
        literals = [_parse_int(path, line_number, token, "literal") for token in tokens[1:-1]]
        if any(literal == 0 for literal in literals):
            raise InstanceError(f"{path}:{line_number}: 0 inside a clause")
        max_var = max([max_var] + [abs(literal) for literal in literals])
        if tokens[0] == "h":
            instance.hard.append(literals)
            continue
        weight = _parse_int(path, line_number, tokens[0], "'h' or a clause weight")
        if weight < 0:
            raise InstanceError(f"{path}:{line_number}: negative weight {weight}")
        instance.soft.append((weight, literals))
    instance.num_vars = max_var
    return instance


def evaluate(instance: Instance, value: List[bool]) -> Tuple[Optional[int], int]:
    """(index of the first falsified hard clause or None, cost = sum of weights of falsified soft clauses).

    `value[v]` is the truth value of variable v (index 0 unused); it must cover every variable.
    """

    def satisfied(literals: List[int]) -> bool:
        return any(value[lit] if lit > 0 else not value[-lit] for lit in literals)

    first_violated = next((i for i, clause in enumerate(instance.hard) if not satisfied(clause)), None)
    cost = sum(weight for weight, literals in instance.soft if not satisfied(literals))
    return first_violated, cost
