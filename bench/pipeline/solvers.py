"""The solvers the benchmark compares: how each is found, installed if missing, and started.

`pipeline` is our front-end `truvik_to_molvane`, run from the directory that holds it and its two stages
(it finds the stages there), always on the original instance file.
`sat4j` is the MaxSAT launcher of Debian's `sat4j` package. Its reader knows only the classic format and
stops at things other solvers accept, so it gets a normalised classic copy when the instance needs one
(see `sat4j_needs_conversion`); the output says so per instance.
"""

import glob
import os
import shutil
import subprocess
import sys
from dataclasses import dataclass
from typing import Callable, List, Optional

from instance_reader import Instance

PIPELINE = "pipeline"
BASELINE = "baseline"  # another build of the pipeline (--baseline-bin-dir), run interleaved with ours
SAT4J = "sat4j"
ALL_SOLVERS = (PIPELINE, BASELINE, SAT4J)

_SAT4J_JAR_PATTERNS = ["/usr/share/java/org.ow2.sat4j.maxsat.jar", "/usr/share/java/org.sat4j.maxsat.jar",
                       "/usr/share/java/*sat4j*maxsat*.jar"]


@dataclass
class Invocation:
    argv: List[str]
    cwd: str
    input_note: str = ""  # how the input differs from the original file, if it does
    cleanup: Optional[Callable[[int], None]] = None  # called with the main pid after the run


def ensure_debian_package(package: str, probe: Callable[[], bool]) -> bool:
    """True when `probe` holds, installing the Debian package first if needed (needs root)."""
    if probe():
        return True
    print(f"bench: installing Debian package {package} ...", file=sys.stderr)
    command = ["apt-get", "install", "-y", "--no-install-recommends", package]
    if os.geteuid() != 0:
        command = ["sudo", "-n"] + command
    try:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    except (OSError, subprocess.CalledProcessError) as error:
        print(f"bench: could not install {package} ({error}); run: apt-get install {package}", file=sys.stderr)
        return False
    return probe()


def find_sat4j_jar() -> Optional[str]:
    for pattern in _SAT4J_JAR_PATTERNS:
        matches = sorted(glob.glob(pattern))
        if matches:
            return matches[0]
    return None


def prepare_sat4j() -> Optional[str]:
    """Path of sat4j's MaxSAT jar (installing the package when missing), or None."""
    ok = ensure_debian_package("sat4j", lambda: find_sat4j_jar() is not None and shutil.which("java") is not None)
    return find_sat4j_jar() if ok else None


def sat4j_needs_conversion(instance: Instance) -> List[str]:
    """Why sat4j cannot be given the original file (empty: it can)."""
    reasons = []
    if instance.header_less:
        reasons.append("header-less format")
    if instance.compression:
        reasons.append(f"{instance.compression}-compressed")
    if instance.percent_end_marker:
        reasons.append("'%' end marker")
    if instance.comments_among_clauses:
        reasons.append("comment lines among the clauses")
    if instance.missing_top:
        reasons.append("'p wcnf' without top weight")
    return reasons


def write_classic_wcnf(instance: Instance, path: str) -> None:
    """The same instance as `p wcnf N M TOP`, TOP = 1 + sum of soft weights, one clause per line."""
    top = instance.soft_weight_sum() + 1
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        out.write(f"c converted for sat4j from {instance.path}\n")
        out.write(f"p wcnf {instance.num_vars} {len(instance.hard) + len(instance.soft)} {top}\n")
        for literals in instance.hard:
            out.write(f"{top} {' '.join(map(str, literals + [0]))}\n")
        for weight, literals in instance.soft:
            out.write(f"{weight} {' '.join(map(str, literals + [0]))}\n")


def sat4j_invocation(jar: str, instance: Instance, original: str, converted_path: str) -> Invocation:
    reasons = sat4j_needs_conversion(instance)
    if not reasons:
        return Invocation(argv=["java", "-jar", jar, original], cwd=os.path.dirname(converted_path))
    write_classic_wcnf(instance, converted_path)
    return Invocation(argv=["java", "-jar", jar, converted_path], cwd=os.path.dirname(converted_path),
                      input_note="converted to classic wcnf: " + ", ".join(reasons))


def pipeline_invocation(bin_dir: str, original: str, keep_run_file_in: Optional[str]) -> Invocation:
    """The front-end leaves its run file `truvik_res_<pid>_<time>` in its directory; it is removed (or moved
    next to the logs) after the run, so benchmark runs do not pile up files there."""

    def cleanup(main_pid: int) -> None:
        for run_file in glob.glob(os.path.join(bin_dir, f"truvik_res_{main_pid}_*")):
            if keep_run_file_in:
                shutil.move(run_file, keep_run_file_in)
            else:
                os.remove(run_file)

    return Invocation(argv=[os.path.join(bin_dir, "truvik_to_molvane"), original], cwd=bin_dir, cleanup=cleanup)
