"""The bundled examples run as the README says."""

import gzip
import subprocess
import sys
from pathlib import Path

EXAMPLES = Path(__file__).resolve().parent.parent / "examples"


def run_example(name, *arguments):
    return subprocess.run(
        [sys.executable, str(EXAMPLES / name), *map(str, arguments)],
        capture_output=True,
        text=True,
        timeout=300,
        check=False,
    )


def test_quickstart_prints_every_feed():
    run = run_example("quickstart.py")
    assert run.returncode == 0, run.stderr
    for title in ["Facebook feed", "Google feed", "Criteo feed", "get_blue feed"]:
        assert f"===== {title} =====" in run.stdout
    assert "===== Vacation-package feed =====" in run.stdout
    assert "OSError: invalid type: integer `1`, expected a string" in run.stdout


def test_parallel_markets_writes_one_feed_per_market(tmp_path):
    run = run_example("parallel_markets.py", tmp_path)
    assert run.returncode == 0, run.stderr
    feeds = sorted(path.name for path in tmp_path.iterdir())
    assert feeds == ["feed-FR.xml.gz", "feed-GB.xml.gz", "feed-ww.xml.gz"]
    for name in feeds:
        market = name.removeprefix("feed-").removesuffix(".xml.gz")
        document = gzip.decompress((tmp_path / name).read_bytes()).decode()
        assert document.startswith(
            f'<?xml version="1.0" encoding="UTF-8"?><listings><title>Offers for {market}</title>'
        )
        assert document.count("<listing>") == 1
