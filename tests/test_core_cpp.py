"""The C++ tests, run through CTest: the test programs of tests/cpp, which reach number texts,
quoting, the UTF-8 check, lower-casing and the item records without Python, and every fuzz target
replayed over its seed corpus. All are built with ASan and UBSan (see cpp_tree.py)."""

import cpp_tree


def test_ctest():
    result = cpp_tree.ctest()
    assert result.returncode == 0, f"CTest failed:\n{result.stdout}{result.stderr}"
    assert "100% tests passed" in result.stdout, result.stdout
