"""The CMake tree of the C++ tests: the test programs of tests/cpp and the replay of every fuzz
target over its seed corpus, built with AddressSanitizer and UndefinedBehaviorSanitizer.

The tree lives in build/cpp-tests and is built once per test session; CMake rebuilds only what
changed since the last session.
"""

import functools
import os
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD_DIR = ROOT / "build" / "cpp-tests"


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
        raise AssertionError(
            f"{' '.join(map(str, command))} failed:\n{result.stdout}{result.stderr}"
        )
    return result


@functools.cache
def build():
    """Configures and builds the tree; returns its directory."""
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
            "-DVESK_PYTHON_MODULE=OFF",
            "-DVESK_TESTS=ON",
            "-DVESK_SANITIZE=ON",
            f"-DPython_EXECUTABLE={sys.executable}",
        ]
    )
    _run([tool("cmake"), "--build", BUILD_DIR, "--parallel", str(os.cpu_count() or 1)])
    return BUILD_DIR


def ctest(*arguments):
    """Runs CTest in the built tree; the completed process, whatever its status."""
    return subprocess.run(
        [tool("ctest"), "--test-dir", build(), "--output-on-failure", *arguments],
        cwd=ROOT,
        env=environment(),
        capture_output=True,
        text=True,
        check=False,
    )
