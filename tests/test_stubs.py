"""The type stubs as type checkers see them: found for the installed module, and true to it."""

import subprocess
import sys
import textwrap

import pytest


def run_mypy(tmp_path, *arguments):
    return subprocess.run(
        [sys.executable, "-m", *arguments],
        cwd=tmp_path,
        capture_output=True,
        text=True,
        timeout=600,
        check=False,
    )


def test_stubs_match_the_module(tmp_path):
    result = run_mypy(tmp_path, "mypy.stubtest", "vesk_fares_to_xml")
    assert result.returncode == 0, result.stdout + result.stderr


@pytest.mark.parametrize(
    ("call", "error"),
    [
        ("converter.fare_to_google_xml('{}')", None),
        ("converter.fare_to_google_xml(b'{}')", '"bytes"; expected "str"'),
        ("converter.fares_to_vp_facebook_xml('[]', 'T')", 'Missing positional argument "domain"'),
        (
            "converter.fares_to_google_xml('[]', 'T', 'D', {'A': 1}, '', '')",
            'expected "str": "str"',
        ),
        ("converter.protocol = 3", "read-only"),
        ("len(converter.fare_to_facebook('{}'))", None),
        (
            "vesk_fares_to_xml.write_fares_to_vp_facebook_xml([b'', io.BytesIO()], 'T', 'D', "
            "io.BytesIO(), lambda read, total: None, input_format='jsonl')",
            None,
        ),
        (
            "vesk_fares_to_xml.write_fares_to_vp_facebook_xml('', 'T', 'D', io.BytesIO(), "
            "input_format='csv')",
            'No overload variant of "write_fares_to_vp_facebook_xml"',
        ),
    ],
)
def test_type_checkers_see_the_signatures(tmp_path, call, error):
    (tmp_path / "user.py").write_text(
        textwrap.dedent(f"""\
            import io

            import vesk_fares_to_xml
            from vesk_fares_to_xml import Converter

            converter = Converter(Converter.XML_PROTOCOL)
            {call}
        """)
    )
    result = run_mypy(tmp_path, "mypy", "--strict", "--no-incremental", "user.py")
    if error is None:
        assert result.returncode == 0, result.stdout
    else:
        assert result.returncode == 1, result.stdout
        assert error in result.stdout, result.stdout
