"""molvane: an exact weighted MaxSAT solver.

A solver holds hard clauses, which every model must satisfy, and weighted soft clauses; a solve finds a
model whose falsified soft clauses weigh least, and proves it::

    import molvane

    s = molvane.Solver()
    s.add_clause([1, 2])        # hard: x1 or x2
    s.add_soft([-1], 3)         # x1 true costs 3
    s.add_soft([-2], 5)         # x2 true costs 5
    if s.solve() == molvane.Status.OPTIMUM:
        print(s.cost, s.model)  # 3 [1, -2]

Literals are non-zero ints, v or -v for variable v (1 to 2^31-1), as in DIMACS and PySAT. Soft weights are
ints from 0 to 2^64-1; costs and bounds are exact Python ints, however large.

A solve releases the interpreter's lock. Ctrl-C (KeyboardInterrupt, or any exception a signal handler
raises) stops it: the exception goes on to the caller, and the solver keeps the best model found so far
(``status`` is then SATISFIABLE, or UNKNOWN when there was none). ``interrupt()``, called from another
thread, stops a solve the same way without an exception.
"""

from molvane._molvane import ParseError, Status
from molvane._molvane import Solver as _CompiledSolver

__all__ = ["Solver", "Status", "ParseError"]


class Solver(_CompiledSolver):
    """A MaxSAT solver: hard clauses, soft clauses, and solves under assumptions.

    Methods and properties:

    - ``add_clause(lits)``: adds a hard clause (an iterable of literals; empty: no model exists).
    - ``add_soft(lits, weight=1)``: adds a soft clause of any length that costs ``weight`` when falsified;
      returns its position (0, 1, ...) among the soft clauses.
    - ``solve(assumptions=(), time_limit=None)``: searches for an optimal model of the hard clauses in
      which every assumed literal holds (for this solve only), stopping after ``time_limit`` seconds
      (wall clock) if given. Returns a ``Status``: OPTIMUM (``model`` is optimal), SATISFIABLE (stopped
      with a model), UNSATISFIABLE (no model) or UNKNOWN (stopped without one).
    - ``status``: the last solve's ``Status`` (None before any).
    - ``cost``: the last model's cost, the sum of the weights of the soft clauses it falsifies (None
      without a model).
    - ``model``: the last model as signed literals ``[1, -2, 3, ...]`` of every variable from 1 to the
      largest one used (those in no clause as false); None without a model.
    - ``lower_bound``: what the last solve proved: no model costs less (the cost itself at OPTIMUM; None
      after UNSATISFIABLE; 0 before any solve).
    - ``value(lit)``: ``lit`` when the last model makes it true, ``-lit`` when false (None without a
      model); for variables of large indices, where ``model`` would be a long list.
    - ``falsified()``: the positions of the soft clauses the last model falsifies (None without a model).
    - ``core()``: after UNSATISFIABLE, the assumptions that together with the hard clauses have no model
      (empty when the hard clauses alone have none); None after any other result.
    - ``interrupt()``: stops a solve running on another thread (it returns SATISFIABLE or UNKNOWN).
    - ``enumerate(limit=None, assumptions=())``: models in order of cost.
    - ``num_vars``, ``num_soft``: the largest variable used, the number of soft clauses.

    Calls other than ``interrupt()`` while a solve runs on another thread raise RuntimeError.
    """

    def enumerate(self, limit=None, assumptions=(), time_limit=None):
        """Yields ``(cost, model)`` for up to ``limit`` models (all when None), cheapest first, each model
        once (two models differ in some variable the solver was given).

        Each model yielded is excluded from every later solve of this solver (as a hard clause), so a
        second ``enumerate`` goes on where the first stopped. Stops when no model is left, or when a solve
        is not proven optimal (``time_limit`` seconds for each solve, ``interrupt()``): the order could no
        longer be guaranteed, and ``status`` says why.
        """
        found = 0
        while limit is None or found < limit:
            if self.solve(assumptions, time_limit) != Status.OPTIMUM:
                return
            cost, model = self.cost, self.model
            self._block_model()
            found += 1
            yield cost, model

    @classmethod
    def from_file(cls, path):
        """A solver holding the instance in the file at ``path``, in any format the molvane program
        reads (``p wcnf`` with or without top, ``p cnf``, the 2022 format; plain, gzip or xz).

        Raises ParseError (a ValueError) naming the file, the line and what is wrong, also when the file
        cannot be read. Soft clauses are numbered in the order the file gives them, leaving out the ones
        the reader drops (zero weight, tautologies).
        """
        solver = cls()
        solver._load_file(str(path))
        return solver

    @classmethod
    def from_wcnf(cls, formula):
        """A solver holding the formula of any object with PySAT's attributes: ``hard`` (a list of
        clauses), ``soft`` (a list of clauses) and ``wght`` (their weights), and optionally ``nv`` (the
        number of variables, so that models cover all of them)."""
        solver = cls()
        for clause in formula.hard:
            solver.add_clause(clause)
        weights = list(formula.wght)
        if len(weights) != len(formula.soft):
            raise ValueError(f"{len(formula.soft)} soft clauses but {len(weights)} weights")
        for clause, weight in zip(formula.soft, weights):
            solver.add_soft(clause, weight)
        width = getattr(formula, "nv", 0) or 0
        if width > 0:
            solver._cover_variables(width)
        return solver
