"""The module molvane against brute force on random small problems (hard and soft clauses, assumptions,
enumeration order and distinctness), its readers, stopping (time limit, interrupt(), Ctrl-C) and what bad
input gives. Every model the solver gives is checked here, apart from it."""

import gzip
import itertools
import lzma
import os
import random
import signal
import threading
import time

import pytest

import molvane
from molvane import Status

U64 = 2**64 - 1


def satisfied(clause, true_lits):
    return any(lit in true_lits for lit in clause)


class Problem:
    """A problem as the test knows it: hard clauses, (clause, weight) soft clauses."""

    def __init__(self, hard=(), soft=()):
        self.hard = [list(c) for c in hard]
        self.soft = [(list(c), w) for c, w in soft]

    def variables(self, assumptions=()):
        used = {abs(l) for c in self.hard for l in c}
        used |= {abs(l) for c, w in self.soft if w > 0 for l in c}
        return sorted(used | {abs(l) for l in assumptions})

    def cost(self, true_lits):
        return sum(w for c, w in self.soft if not satisfied(c, true_lits))

    def models(self, assumptions=()):
        """(cost, set of true literals) of every model over the variables used, cheapest first."""
        variables = self.variables(assumptions)
        found = []
        for values in itertools.product((False, True), repeat=len(variables)):
            true_lits = {v if value else -v for v, value in zip(variables, values)}
            if all(l in true_lits for l in assumptions) and all(satisfied(c, true_lits) for c in self.hard):
                found.append((self.cost(true_lits), true_lits))
        return sorted(found, key=lambda model: model[0])

    def solver(self):
        s = molvane.Solver()
        for clause in self.hard:
            s.add_clause(clause)
        for clause, weight in self.soft:
            s.add_soft(clause, weight)
        return s


def random_problem(rng, variables, huge_weights=False):
    def clause(max_len):
        return [rng.choice((1, -1)) * rng.randint(1, variables) for _ in range(rng.randint(0, max_len))]

    hard = [clause(3) for _ in range(rng.randint(0, 2 * variables))]
    hard = [c for c in hard if c or rng.random() < 0.05]  # an empty hard clause now and then
    weight = (lambda: rng.choice((U64, U64 - 1, 2**63))) if huge_weights else (lambda: rng.randint(0, 9))
    soft = [(clause(3), weight()) for _ in range(rng.randint(1, 2 * variables))]
    # The same unit soft clause twice: the second cannot be the same soft literal again.
    if soft[0][0]:
        soft.append(([soft[0][0][0]], weight()))
    return Problem(hard, soft)


def check_answer(s, problem, status, assumptions=()):
    """The solver's answer against brute force: status, cost, model, lower bound, falsified, core."""
    models = problem.models(assumptions)
    if not models:
        assert status == Status.UNSATISFIABLE
        assert s.model is None and s.cost is None and s.lower_bound is None and s.falsified() is None
        core = s.core()
        assert set(core) <= set(assumptions)
        assert not problem.models(core), "the core does not refute the problem"
        return
    assert status == Status.OPTIMUM
    model = s.model
    assert model == [v if v in model else -v for v in range(1, len(model) + 1)]
    assert len(model) >= max(problem.variables(assumptions), default=0)
    true_lits = set(model)
    assert all(satisfied(c, true_lits) for c in problem.hard)
    assert all(l in true_lits for l in assumptions)
    assert s.cost == problem.cost(true_lits) == models[0][0] == s.lower_bound
    assert s.falsified() == [i for i, (c, w) in enumerate(problem.soft) if not satisfied(c, true_lits)]
    assert s.core() is None
    assert all(s.value(lit) == lit and s.value(-lit) == lit for lit in model)


@pytest.mark.parametrize(
    "seeds, variables, huge_weights",
    [(range(0, 120), 6, False), (range(200, 240), 9, False), (range(300, 340), 6, True)],
)
def test_random_problems_against_brute_force(seeds, variables, huge_weights):
    for seed in seeds:
        rng = random.Random(seed)
        problem = random_problem(rng, variables, huge_weights)
        s = problem.solver()
        # The same solver under several assumption sets in turn, then under none.
        for _ in range(3):
            assumptions = [rng.choice((1, -1)) * rng.randint(1, variables) for _ in range(rng.randint(0, 3))]
            check_answer(s, problem, s.solve(assumptions=assumptions), assumptions)
        check_answer(s, problem, s.solve(), ())
        # Clauses added after solves count in the next one.
        problem.hard.append([rng.choice((1, -1)) * rng.randint(1, variables)])
        s.add_clause(problem.hard[-1])
        check_answer(s, problem, s.solve(), ())


def test_enumerate_lists_every_model_once_cheapest_first():
    for seed in range(40):
        rng = random.Random(1000 + seed)
        problem = random_problem(rng, 5)
        s = problem.solver()
        expected = problem.models()
        first = list(s.enumerate(limit=3))
        rest = list(s.enumerate())  # goes on where the first stopped
        listed = first + rest
        assert len(first) == min(3, len(expected))
        assert [cost for cost, _ in listed] == [cost for cost, _ in expected]
        variables = problem.variables()
        seen = set()
        for cost, model in listed:
            true_lits = set(model)
            assert all(satisfied(c, true_lits) for c in problem.hard)
            assert cost == problem.cost(true_lits)
            key = tuple(v in true_lits for v in variables)
            assert key not in seen, "model listed twice"
            seen.add(key)
        assert s.solve() == Status.UNSATISFIABLE


def test_enumerate_under_assumptions_and_limit_zero():
    problem = Problem(hard=[[1, 2, 3]], soft=[([-1], 1), ([-2], 2), ([-3], 4)])
    s = problem.solver()
    assert list(s.enumerate(limit=0)) == []
    listed = list(s.enumerate(assumptions=[-3]))
    assert [cost for cost, _ in listed] == [1, 2, 3]
    assert all(-3 in model for _, model in listed)
    assert s.solve() == Status.OPTIMUM and s.cost == 4  # only models with x3 true are left


class StandIn:
    """What PySAT's WCNF offers the module: hard, soft, wght and nv."""

    def __init__(self, hard, soft, wght, nv=0):
        self.hard, self.soft, self.wght, self.nv = hard, soft, wght, nv


def test_from_wcnf_takes_any_object_with_the_attributes():
    formula = StandIn(hard=[[1, 2], [-1, -2]], soft=[[1], [2], [3, -4]], wght=[5, 3, 2**64 - 1], nv=7)
    s = molvane.Solver.from_wcnf(formula)
    assert s.solve() == Status.OPTIMUM
    assert s.cost == 3 and s.falsified() == [1]
    assert len(s.model) == 7  # every variable up to nv
    with pytest.raises(ValueError):
        molvane.Solver.from_wcnf(StandIn(hard=[], soft=[[1]], wght=[]))


@pytest.mark.parametrize(
    "name, text, status, cost, width",
    [
        ("classic.wcnf", "p wcnf 3 4 10\n10 1 2 0\n10 -1 -2 0\n4 1 0\n3 2 3 0\n", Status.OPTIMUM, 0, 3),
        ("all_soft.wcnf", "p wcnf 2 3\n2 1 0\n3 -1 0\n1 2 0\n", Status.OPTIMUM, 2, 2),
        ("plain.cnf", "p cnf 4 3\n1 0\n-1 0\n2 3 0\n", Status.OPTIMUM, 1, 4),
        ("modern.wcnf", "c the 2022 format\nh 1 2 0\nh -1 0\n7 -2 0\n5 1 0\n", Status.OPTIMUM, 12, 2),
        ("sparse.wcnf", "h 100 0\n3 -100 0\n", Status.OPTIMUM, 3, 100),
        ("none.wcnf", "h 1 0\nh -1 0\n", Status.UNSATISFIABLE, None, 1),
    ],
)
def test_from_file_reads_every_format(tmp_path, name, text, status, cost, width):
    packed = {"": text.encode(), ".gz": gzip.compress(text.encode()), ".xz": lzma.compress(text.encode())}
    for path, data in ((tmp_path / (name + suffix), data) for suffix, data in packed.items()):
        path.write_bytes(data)
        s = molvane.Solver.from_file(path)
        assert s.solve() == status
        assert s.cost == cost
        if cost is not None:
            assert len(s.model) == width


def test_from_file_reports_the_file_and_line(tmp_path):
    path = tmp_path / "bad.wcnf"
    path.write_text("h 1 2 0\nh 1 x 0\n")
    with pytest.raises(molvane.ParseError, match=r"bad\.wcnf:2"):
        molvane.Solver.from_file(path)
    with pytest.raises(ValueError, match="missing.wcnf"):
        molvane.Solver.from_file(tmp_path / "missing.wcnf")


def test_costs_beyond_64_bits_are_exact():
    s = molvane.Solver()
    for var in (1, 2, 3):
        s.add_clause([var])
        s.add_soft([-var], U64)
    s.add_soft([], U64)  # an empty soft clause is always falsified
    assert s.solve() == Status.OPTIMUM
    assert s.cost == s.lower_bound == 4 * U64
    assert s.falsified() == [0, 1, 2, 3]


def hard_problem(seed=2027, variables=150, ratio=8):
    """Random Max-3-SAT: proving its optimum takes far longer than these tests wait."""
    rng = random.Random(seed)
    soft = [([rng.choice((1, -1)) * rng.randint(1, variables) for _ in range(3)], 1) for _ in range(ratio * variables)]
    return Problem(soft=soft)


def check_stopped(s, problem, status):
    assert status in (Status.SATISFIABLE, Status.UNKNOWN)
    assert s.status == status
    if status == Status.SATISFIABLE:
        true_lits = set(s.model)
        assert s.cost == problem.cost(true_lits)
        assert 0 <= s.lower_bound <= s.cost


def test_time_limit_stops_with_the_best_model_so_far():
    problem = hard_problem()
    s = problem.solver()
    start = time.monotonic()
    status = s.solve(time_limit=0.5)
    elapsed = time.monotonic() - start
    check_stopped(s, problem, status)
    assert elapsed < 10, f"a 0.5 s limit took {elapsed:.1f} s"
    assert s.solve(time_limit=0) in (Status.SATISFIABLE, Status.UNKNOWN)
    # An enumeration whose solve is stopped yields nothing it cannot vouch for.
    assert list(s.enumerate(limit=3, time_limit=0.2)) == []
    assert s.status in (Status.SATISFIABLE, Status.UNKNOWN)


def test_interrupt_from_another_thread_while_the_lock_is_released():
    problem = hard_problem(seed=7)
    s = problem.solver()
    refused = []

    def meanwhile():
        time.sleep(0.3)
        try:
            s.add_clause([1])
        except RuntimeError:
            refused.append(True)
        s.interrupt()

    helper = threading.Thread(target=meanwhile)
    helper.start()
    start = time.monotonic()
    status = s.solve(time_limit=60)  # the limit only guards against a broken interrupt
    elapsed = time.monotonic() - start
    helper.join()
    check_stopped(s, problem, status)
    assert refused == [True], "a change while solving was not refused"
    assert elapsed < 30


def test_ctrl_c_stops_the_solve_and_keeps_the_model():
    problem = hard_problem(seed=11)
    s = problem.solver()
    timer = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    start = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        s.solve(time_limit=60)
    elapsed = time.monotonic() - start
    timer.join()
    check_stopped(s, problem, s.status)
    assert elapsed < 30
    # The solver is usable afterwards.
    assert s.solve(time_limit=0.1) in (Status.SATISFIABLE, Status.UNKNOWN)


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda s: s.add_clause([1, 0]), ValueError),
        (lambda s: s.add_clause([2**31]), ValueError),
        (lambda s: s.add_clause([-(2**31)]), ValueError),
        (lambda s: s.add_clause([2**70]), ValueError),
        (lambda s: s.add_clause(["1"]), TypeError),
        (lambda s: s.add_clause([True]), TypeError),
        (lambda s: s.add_clause(5), TypeError),
        (lambda s: s.add_soft([1], -1), ValueError),
        (lambda s: s.add_soft([1], 2**64), ValueError),
        (lambda s: s.add_soft([1], 1.5), TypeError),
        (lambda s: s.add_soft([0], 1), ValueError),
        (lambda s: s.solve(assumptions=[0]), ValueError),
        (lambda s: s.solve(time_limit=-1), ValueError),
        (lambda s: s.solve(time_limit=float("nan")), ValueError),
        (lambda s: s.solve(time_limit="1"), TypeError),
    ],
)
def test_bad_input_is_refused_and_changes_nothing(call, error):
    s = molvane.Solver()
    s.add_clause([1, 2])
    s.add_soft([-1], 2)
    s.add_soft([-2], 3)
    with pytest.raises(error):
        call(s)
    assert s.solve() == Status.OPTIMUM and s.cost == 2 and s.model == [1, -2]
    assert s.num_soft == 2


class Index:
    """An integer type of its own (as numpy's are): usable wherever an int is."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


def test_integer_types_with_index_are_ints():
    s = molvane.Solver()
    s.add_clause(map(Index, [1, 2]))
    s.add_soft([Index(-1)], Index(3))
    s.add_soft((-2,), 4)
    assert s.solve(assumptions=[Index(-2)]) == Status.OPTIMUM and s.cost == 3


def test_values_before_any_solve():
    s = molvane.Solver()
    assert s.status is None and s.model is None and s.cost is None and s.core() is None
    assert s.lower_bound == 0
    assert s.solve() == Status.OPTIMUM and s.cost == 0 and s.model == []


def test_largest_variable_index_costs_nothing_through_value():
    s = molvane.Solver()
    top = 2**31 - 1
    s.add_clause([top, 5])
    s.add_soft([-top], 4)
    s.add_soft([-5], 1)
    assert s.value(top) is None
    assert s.solve() == Status.OPTIMUM and s.cost == 1
    assert s.value(top) == -top and s.value(-top) == -top and s.value(5) == 5
    assert s.value(77) == -77  # in no clause: false
    assert s.num_vars == top
