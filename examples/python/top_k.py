"""Choosing features for a release with molvane: the three best choices, and why the best one leaves out
what it leaves out.

Each feature has a value (lost when it is not built) and needs developers; two features conflict, and one
depends on another. Run with a Python that has the module installed (see the README's section "Python").
"""

import molvane

features = {1: "search", 2: "sync", 3: "offline mode", 4: "dark theme", 5: "export"}
value = {1: 8, 2: 6, 3: 5, 4: 2, 5: 3}

s = molvane.Solver()
s.add_clause([-2, -3])  # sync and offline mode conflict
s.add_clause([-5, 1])   # export needs search
for feature, gain in value.items():
    s.add_soft([feature], gain)  # not building a feature loses its value

status = s.solve()
assert status == molvane.Status.OPTIMUM
print(f"best: value lost {s.cost}, built:", [features[lit] for lit in s.model if lit > 0])
print("left out:", [features[i + 1] for i in s.falsified()])

# A question under assumptions: what if offline mode must ship?
s.solve(assumptions=[3])
print(f"with offline mode: value lost {s.cost}")

# Offline mode and sync both: impossible, and core() says which assumptions clash.
assert s.solve(assumptions=[2, 3, 4]) == molvane.Status.UNSATISFIABLE
print("sync and offline mode together:", sorted(s.core()))

# The three best choices, cheapest first (each is then excluded from later solves).
for rank, (cost, model) in enumerate(s.enumerate(limit=3), start=1):
    print(f"choice {rank}: value lost {cost}, built:", [features[lit] for lit in model if lit > 0])
