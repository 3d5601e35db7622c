"""Tests of the benchmark's own checker and runner: a benchmark that misjudges answers is worse than none.

    python3 -m unittest discover -s bench/pipeline -p 'test_*.py'
"""

import gzip
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from answer_check import KnownOptimum, check_answer, parse_output  # noqa: E402
from instance_reader import InstanceError, read_instance  # noqa: E402
from instance_set import parse_known_optimum  # noqa: E402
from process_runner import run_limited  # noqa: E402
from run_benchmark import parse_arguments  # noqa: E402

CLASSIC = "c weighted partial\np wcnf 3 4 10\n10 1 2 0\n10 -1 0\n3 -2\n 0\n4 3 0\n"
HEADER_LESS = "c 2022 form\nh 1 2 0\nh -1 0\n3 -2 0\n4 3 0\n"


class TempFiles(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name: str, content: bytes) -> str:
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as handle:
            handle.write(content)
        return path


class InstanceReaderTest(TempFiles):
    def test_forms_read_to_the_same_clauses(self):
        cases = {
            "classic.wcnf": CLASSIC.encode(),
            "modern.wcnf": HEADER_LESS.encode(),
            "modern.wcnf.gz.anyname": gzip.compress(HEADER_LESS.encode()),
        }
        for name, content in cases.items():
            with self.subTest(name):
                instance = read_instance(self.write(name, content))
                self.assertEqual(instance.hard, [[1, 2], [-1]])
                self.assertEqual(instance.soft, [(3, [-2]), (4, [3])])
                self.assertEqual(instance.num_vars, 3)

    def test_classic_variants(self):
        cases = [  # (text, hard, soft, attribute that must be set)
            ("p cnf 2 2\n1 2 0\n-1 0\n", [], [(1, [1, 2]), (1, [-1])], None),
            ("p wcnf 2 2\n5 1 2 0\n7 -1 0\n", [], [(5, [1, 2]), (7, [-1])], "missing_top"),
            ("p cnf 2 2\n1 2 0\n-1 0\n%\n0\n", [], [(1, [1, 2]), (1, [-1])], "percent_end_marker"),
            ("p wcnf 2 2 9\n9 1 0\nc note\n12 -2 0\n", [[1], [-2]], [], "comments_among_clauses"),
        ]
        for text, hard, soft, flag in cases:
            with self.subTest(text):
                instance = read_instance(self.write("x.wcnf", text.encode()))
                self.assertEqual((instance.hard, instance.soft), (hard, soft))
                if flag:
                    self.assertTrue(getattr(instance, flag))

    def test_bad_input_names_file_and_line(self):
        for text in ["p wcnf 2 1 5\n5 1 x 0\n", "h 1 2\n", "p dnf 1 1\n"]:
            with self.subTest(text), self.assertRaisesRegex(InstanceError, r"bad\.wcnf:\d+: "):
                read_instance(self.write("bad.wcnf", text.encode()))


class AnswerCheckTest(TempFiles):
    def setUp(self):
        super().setUp()
        self.classic = read_instance(self.write("c.wcnf", CLASSIC.encode()))
        self.modern = read_instance(self.write("m.wcnf", HEADER_LESS.encode()))

    def test_verdicts(self):
        # Optimum of both instances: x1=0, x2=1 (hard), x3=1: cost 3.
        proved3, reachable5 = KnownOptimum(cost=3), KnownOptimum(cost=5, proved=False)
        cases = [  # (instance, output, known, expected wrong-reason fragment or "" for a sound answer)
            ("classic", "o 3\ns OPTIMUM FOUND\nv -1 2 3\n", proved3, ""),
            ("classic", "o 3\ns OPTIMUM FOUND\nv -1 2\nv 3 0\n", proved3, ""),
            ("modern", "c x\no 3\ns OPTIMUM FOUND\nv 011\n", proved3, ""),
            ("modern", "o 7\ns OPTIMUM FOUND\nv 001\n", proved3, "falsifies hard clause #1"),
            ("modern", "o 2\ns OPTIMUM FOUND\nv 011\n", proved3, "o 2 but the model costs 3"),
            ("modern", "o 7\ns OPTIMUM FOUND\nv 010\n", KnownOptimum(), ""),
            ("modern", "o 7\ns OPTIMUM FOUND\nv 010\n", proved3, "known optimum 3"),
            ("modern", "o 7\ns OPTIMUM FOUND\nv 010\n", reachable5, "known to be reachable"),
            ("modern", "o 7\ns SATISFIABLE\nv 010\n", proved3, ""),
            ("modern", "s OPTIMUM FOUND\n", proved3, "without a model"),
            ("modern", "s UNSATISFIABLE\n", proved3, "known optimum 3"),
            ("modern", "s UNSATISFIABLE\nv 011\n", KnownOptimum(), "satisfies every hard clause"),
            ("classic", "o 3\ns OPTIMUM FOUND\nv -1 2 3 1\n", proved3, "given both values"),
            ("classic", "o 3\ns OPTIMUM FOUND\nv -1 two 3\n", proved3, "not a literal"),
            ("classic", "s UNKNOWN\n", proved3, ""),
        ]
        for form, text, known, expected in cases:
            with self.subTest(form=form, output=text, known=known):
                instance = self.classic if form == "classic" else self.modern
                check = check_answer(instance, parse_output(text), known)
                if expected:
                    self.assertIn(expected, "; ".join(check.wrong))
                else:
                    self.assertEqual(check.wrong, [])

    def test_better_than_recorded_optimum_blames_the_manifest_not_the_solver(self):
        check = check_answer(self.modern, parse_output("o 3\ns OPTIMUM FOUND\nv 011\n"), KnownOptimum(cost=4))
        self.assertEqual(check.wrong, [])
        self.assertTrue(check.manifest_conflicts)

    def test_huge_weights_are_summed_exactly(self):
        big = 2**63 - 1
        instance = read_instance(self.write("big.wcnf", f"{big} 1 0\n{big} -1 0\n{big} -1 0\n".encode()))
        check = check_answer(instance, parse_output(f"o {big}\ns OPTIMUM FOUND\nv 0\n"), KnownOptimum(cost=big))
        self.assertEqual((check.wrong, check.model_cost), ([], big))

    def test_manifest_optimum_kinds(self):
        self.assertTrue(parse_known_optimum("UNSATISFIABLE", "").unsatisfiable)
        self.assertEqual(parse_known_optimum("", "not known").cost, None)
        self.assertTrue(parse_known_optimum("12", "verified here").proved)
        self.assertFalse(parse_known_optimum("12", "best known cost; not proved optimal").proved)


class ProcessRunnerTest(TempFiles):
    def run_shell(self, script: str, limit: float, grace: float):
        out, err = os.path.join(self.dir.name, "out"), os.path.join(self.dir.name, "err")
        result = run_limited(["/bin/sh", "-c", script], self.dir.name, out, err, limit, grace)
        with open(out) as handle:
            return result, handle.read()

    def test_quick_run_reports_exit_code_and_output(self):
        result, output = self.run_shell("echo s UNKNOWN; exit 3", limit=10, grace=1)
        self.assertEqual((result.exit_code, result.sent, output), (3, "", "s UNKNOWN\n"))

    def test_limit_terms_then_kills_the_whole_group(self):
        # The child ignores SIGTERM and outlives its parent: only SIGKILL to the group ends it.
        result, _ = self.run_shell("(trap '' TERM; sleep 30) & wait", limit=0.3, grace=0.3)
        self.assertEqual(result.sent, "TERM+KILL")
        self.assertLess(result.wall_seconds, 5)
        self.assertFalse(result.stray)

    def test_answer_printed_on_sigterm_is_kept(self):
        result, output = self.run_shell("trap 'echo s SATISFIABLE; exit 10' TERM; sleep 30 & wait", 0.3, 2)
        self.assertEqual((result.sent, output), ("TERM", "s SATISFIABLE\n"))


class ArgumentsTest(unittest.TestCase):
    def test_baseline_build_runs_right_after_ours(self):
        cases = [(["--baseline-bin-dir", "old"], ["pipeline", "baseline", "sat4j"]),
                 (["--solvers", "pipeline", "--baseline-bin-dir", "old"], ["pipeline", "baseline"]),
                 ([], ["pipeline", "sat4j"])]
        for argv, expected in cases:
            with self.subTest(argv=argv):
                self.assertEqual(parse_arguments(argv).solvers, expected)

    def test_baseline_without_its_build_is_refused(self):
        with self.assertRaises(SystemExit), open(os.devnull, "w") as devnull:
            sys.stderr, saved = devnull, sys.stderr
            try:
                parse_arguments(["--solvers", "pipeline,baseline"])
            finally:
                sys.stderr = saved


if __name__ == "__main__":
    unittest.main()
