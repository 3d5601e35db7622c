"""Running one solver under a time limit and measuring its wall time and peak memory.

Each run happens in a forked worker process, so runs never share rusage figures and several can go in
parallel. The worker:
  - makes itself a child subreaper, so that descendants orphaned by a killed parent (the second stage
    when the front-end dies on SIGTERM) are handed to it and can still be waited for and measured;
  - starts the solver through `/bin/sh -c 'CMD & echo $!'` in a new session. The shell is not for
    convenience: Linux folds the memory high-water mark of a process image into the process's peak RSS at
    exec, so a solver exec'd straight from this Python process would report at least Python's own size.
    Forked from the small shell instead, its floor is the shell's ~1-2 MB;
  - sends SIGTERM to the whole process group at the limit, SIGKILL a few seconds later, and waits for
    every descendant, keeping the largest ru_maxrss that wait4 reports (each one covers the process and
    every descendant it waited for).
An asynchronous command of a non-interactive shell starts with SIGINT and SIGQUIT ignored; the benchmark
only ever sends SIGTERM and SIGKILL, so this does not change what is measured.
"""

import ctypes
import json
import os
import signal
import subprocess
import time
from dataclasses import asdict, dataclass
from typing import List, Optional, Tuple

_PR_SET_CHILD_SUBREAPER = 36
_GIVE_UP_AFTER_KILL = 10.0  # seconds: a process that survives SIGKILL this long has escaped the group


@dataclass
class RunResult:
    wall_seconds: float = 0.0
    peak_rss_kb: int = 0
    cpu_seconds: float = 0.0  # user + system time of every process of the run
    main_pid: int = 0  # the solver's main process
    exit_code: Optional[int] = None  # of the solver's main process
    signal_name: str = ""  # signal that ended the solver's main process
    sent: str = ""  # "", "TERM" or "TERM+KILL": what the limit made us send
    stray: bool = False  # descendants still alive when we gave up waiting
    error: str = ""  # the run could not be started or measured


def run_limited(argv: List[str], cwd: str, stdout_path: str, stderr_path: str, limit: float,
                grace: float) -> RunResult:
    """Runs argv in a forked worker, waits, and returns what the worker measured."""
    return collect(*start_limited(argv, cwd, stdout_path, stderr_path, limit, grace))


def start_limited(argv: List[str], cwd: str, stdout_path: str, stderr_path: str, limit: float,
                  grace: float) -> Tuple[int, int]:
    """Starts the measuring worker and returns (worker pid, result pipe) at once, for `collect`."""
    read_end, write_end = os.pipe()
    worker = os.fork()
    if worker == 0:
        os.close(read_end)
        try:
            result = _measure(argv, cwd, stdout_path, stderr_path, limit, grace)
        except Exception as error:  # anything that goes wrong must still reach the parent
            result = RunResult(error=f"{type(error).__name__}: {error}")
        os.write(write_end, json.dumps(asdict(result)).encode())
        os._exit(0)
    os.close(write_end)
    return worker, read_end


def collect(worker: int, read_end: int) -> RunResult:
    """Reads the worker's result (blocks until it is done) and reaps the worker."""
    chunks = []
    while True:
        chunk = os.read(read_end, 65536)
        if not chunk:
            break
        chunks.append(chunk)
    os.close(read_end)
    _retry_eintr(lambda: os.waitpid(worker, 0))
    if not chunks:
        return RunResult(error="measuring worker died without a result")
    return RunResult(**json.loads(b"".join(chunks)))


def _retry_eintr(call):
    while True:
        try:
            return call()
        except InterruptedError:
            continue


def _become_subreaper() -> None:
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def _measure(argv, cwd, stdout_path, stderr_path, limit, grace) -> RunResult:
    _become_subreaper()
    # Ctrl-C reaches the whole terminal group, this worker included: the worker keeps going and enforces
    # the limit; the parent stops it with SIGTERM, which kills the solver's group before the worker exits.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    group_holder = []
    signal.signal(signal.SIGTERM, lambda *_: _abort(group_holder))
    pid_read, pid_write = os.pipe()
    # The shell's standard input is the write end of a pipe that carries the solver's pid back; the solver
    # itself reads /dev/null, so it holds no end of that pipe and the read below ends with the shell.
    script = '"$@" </dev/null & echo $! >&0'
    start = time.monotonic()
    with open(stdout_path, "wb") as out, open(stderr_path, "wb") as err:
        shell = subprocess.Popen(["/bin/sh", "-c", script, "sh"] + argv, cwd=cwd, stdin=pid_write, stdout=out,
                                 stderr=err, start_new_session=True)
    group_holder.append(shell.pid)
    os.close(pid_write)
    shell.wait()
    with os.fdopen(pid_read) as pid_pipe:
        pid_text = pid_pipe.read().strip()
    if shell.returncode != 0 or not pid_text:
        return RunResult(error=f"could not start {argv[0]} (shell exit {shell.returncode})")
    # Blocked only now, so the solver does not inherit a blocked SIGCHLD; exits before this point are
    # found by the first non-blocking reap in _wait_for_all.
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGCHLD})
    result = _wait_for_all(main_pid=int(pid_text), group=shell.pid, start=start, limit=limit, grace=grace)
    result.main_pid = int(pid_text)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGCHLD})
    return result


def _wait_for_all(main_pid: int, group: int, start: float, limit: float, grace: float) -> RunResult:
    result = RunResult()
    deadlines = [(start + limit, signal.SIGTERM, "TERM"), (start + limit + grace, signal.SIGKILL, "TERM+KILL")]
    give_up = start + limit + grace + _GIVE_UP_AFTER_KILL
    while not _reap_available(main_pid, result):
        now = time.monotonic()
        while deadlines and now >= deadlines[0][0]:
            _, sig, label = deadlines.pop(0)
            _signal_group(group, sig)
            result.sent = label
        if now >= give_up:
            result.stray = True
            break
        next_event = deadlines[0][0] if deadlines else give_up
        signal.sigtimedwait({signal.SIGCHLD}, max(0.001, next_event - now))
    result.wall_seconds = round(time.monotonic() - start, 3)
    return result


def _reap_available(main_pid: int, result: RunResult) -> bool:
    """Reaps every child that has ended; True once no child is left."""
    while True:
        try:
            pid, status, usage = os.wait4(-1, os.WNOHANG)
        except ChildProcessError:
            return True
        if pid == 0:
            return False
        # Each wait4 figure covers the process and the descendants it waited for; the processes reaped
        # here never waited for each other, so their times add up without counting anything twice.
        result.peak_rss_kb = max(result.peak_rss_kb, usage.ru_maxrss)
        result.cpu_seconds = round(result.cpu_seconds + usage.ru_utime + usage.ru_stime, 3)
        if pid == main_pid:
            if os.WIFEXITED(status):
                result.exit_code = os.WEXITSTATUS(status)
            elif os.WIFSIGNALED(status):
                result.signal_name = signal.Signals(os.WTERMSIG(status)).name


def _abort(group_holder: List[int]) -> None:
    for group in group_holder:
        _signal_group(group, signal.SIGKILL)
    os._exit(1)


def _signal_group(group: int, sig: signal.Signals) -> None:
    try:
        os.killpg(group, sig)
    except ProcessLookupError:
        pass  # the group is gone: everything already ended
