"""The CMake tree of the C++ tests: the test programs of tests/cpp and the replay of every fuzz
target over its seed corpus, built with AddressSanitizer and UndefinedBehaviorSanitizer.

The tree lives in build/cpp-tests, built at -O0 with debug information: its programs check
behaviour, not speed, and the whole tree compiles in a fifth of the time it takes at the module's
-O3. CMake rebuilds only what changed since the last session.

Several processes may want the tree at once (the workers of pytest-xdist, or two sessions of the
suite in one checkout): a lock file lets one of them at a time configure or build it.
"""

import contextlib
import fcntl
import functools
import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD_DIR = ROOT / "build" / "cpp-tests"
LOCK_FILE = ROOT / "build" / "cpp-tests.lock"


class TreeError(Exception):
    """A step of configuring, building or listing the tree failed; the message holds its output."""


def tool(name):
    """A build tool, preferring the one installed beside this interpreter (the test extra brings
    cmake and ninja into the virtual environment)."""
    search_path = os.pathsep.join([os.path.dirname(sys.executable), os.environ.get("PATH", "")])
    return shutil.which(name, path=search_path) or name


def environment():
    """The environment of the build and its programs: without an ASan runtime preloaded into this
    interpreter (the sanitizer run of CI does that), which compilers must not inherit, and with
    every sanitizer report ending its program."""
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "PYTHONMALLOC")}
    env["ASAN_OPTIONS"] = "detect_leaks=1:halt_on_error=1"
    env["UBSAN_OPTIONS"] = "halt_on_error=1:print_stacktrace=1"
    return env


def _run(command):
    result = subprocess.run(
        command, cwd=ROOT, env=environment(), capture_output=True, text=True, check=False
    )
    if result.returncode != 0:
        raise TreeError(f"{' '.join(map(str, command))} failed:\n{result.stdout}{result.stderr}")
    return result


@contextlib.contextmanager
def _only_this_process(kind=fcntl.LOCK_EX):
    """The tree to this process alone (configuring, building), or shared with other processes
    that only run its programs (LOCK_SH): another suite on the same tree (pytest-xdist's workers,
    or a suite of another interpreter beside this one) configures it for its own interpreter and
    cmake, which relinks the programs, and must not do so while one of them runs."""
    LOCK_FILE.parent.mkdir(parents=True, exist_ok=True)
    with LOCK_FILE.open("a") as lock:
        fcntl.flock(lock, kind)
        try:
            yield
        finally:
            fcntl.flock(lock, fcntl.LOCK_UN)


def _configure():
    ninja = tool("ninja")
    generator = ["-G", "Ninja", f"-DCMAKE_MAKE_PROGRAM={ninja}"] if ninja else []
    _run(
        [
            tool("cmake"),
            "-S",
            ROOT,
            "-B",
            BUILD_DIR,
            *generator,
            "-DCMAKE_BUILD_TYPE=Debug",
            "-DVESK_OPTIMIZATION=-O0",
            "-DVESK_PYTHON_MODULE=OFF",
            "-DVESK_TESTS=ON",
            "-DVESK_SANITIZE=ON",
            f"-DPython_EXECUTABLE={sys.executable}",
        ]
    )


@functools.cache
def _listing():
    """Every CTest test of the tree, as CTest describes it. CTest knows its tests once the tree is
    configured, before anything is built."""
    with _only_this_process():
        _configure()
        shown = _run([tool("ctest"), "--test-dir", BUILD_DIR, "--show-only=json-v1"])
    return json.loads(shown.stdout)["tests"]


def _sets_up_a_fixture(test):
    return any(prop["name"] == "FIXTURES_SETUP" for prop in test.get("properties", []))


def registered_tests():
    """The names of the tree's tests, in CTest's order, without the setup tests they require
    (which build() runs once)."""
    return [test["name"] for test in _listing() if not _sets_up_a_fixture(test)]


@functools.cache
def build():
    """Builds the tree and runs its setup tests (the seed corpus of the replays); returns the
    tree's directory."""
    setups = [test["name"] for test in _listing() if _sets_up_a_fixture(test)]
    with _only_this_process():
        _run([tool("cmake"), "--build", BUILD_DIR, "--parallel", str(os.cpu_count() or 1)])
        if setups:
            _run(ctest_command(*setups))
    return BUILD_DIR


def ctest_command(*names):
    """CTest running exactly the named tests of the tree, and not the setup tests they require."""
    return [
        tool("ctest"),
        "--test-dir",
        BUILD_DIR,
        "--output-on-failure",
        "--no-tests=error",
        "--fixture-exclude-any",
        ".*",
        "--tests-regex",
        "^(" + "|".join(names) + ")$",
    ]


def run_test(name):
    """Runs one test of the built tree; the completed CTest process, whatever its status."""
    build()
    with _only_this_process(fcntl.LOCK_SH):
        return subprocess.run(
            ctest_command(name),
            cwd=ROOT,
            env=environment(),
            capture_output=True,
            text=True,
            check=False,
        )
