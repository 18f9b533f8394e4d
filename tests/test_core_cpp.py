"""The C++ tests, one case per CTest test: the test programs of tests/cpp, which reach number texts,
quoting, the UTF-8 check, lower-casing, the item records and the str transcoding kernels without
Python, and every fuzz target replayed over its seed corpus. All are built with ASan and UBSan
(see cpp_tree.py).

The cases are the tests CMakeLists.txt registers, as CTest lists them once the tree is configured:
configuring takes seconds and builds nothing, and a test registered there needs no list kept here.
A tree that cannot be configured gives one failing case with CMake's output rather than stopping
the collection of the whole suite.
"""

import pytest

import cpp_tree

try:
    CASES = cpp_tree.registered_tests()
    UNCONFIGURED = None
except cpp_tree.TreeError as error:
    CASES = ["configuring the tree"]
    UNCONFIGURED = str(error)


@pytest.mark.parametrize("name", CASES)
def test_cpp(name):
    assert UNCONFIGURED is None, UNCONFIGURED
    result = cpp_tree.run_test(name)
    assert result.returncode == 0, f"{result.stdout}{result.stderr}"
