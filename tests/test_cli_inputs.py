"""The command's inputs: JSON Lines as well as a JSON array, from files, .gz files decompressed on
the fly and standard input; a line that cannot be read fails the run with the module's message
and leaves the target as it was, as does a .gz input that cannot be decompressed."""

import gzip
import os
import signal
import subprocess
import sys
import time

import pytest

import vesk_fares_to_xml

from cli_runs import DEFAULT_IMAGE, DOMAIN, LANDING_PAGE, TITLE, feed_options, leftovers, run_tool
from fares import fares_text, flight_fare, json_text
from shard_checks import fare_records

IDS = ["LHR-JFK-20260501", "Zürich→Köln", "東京-大阪"] + [f"F{number}" for number in range(40)]
RECORDS = fare_records("google", IDS)
ARRAY = fares_text(*RECORDS)
# A blank line and no line feed after the last line: both are allowed.
LINES = "\n".join([json_text(RECORDS[0]), ""] + [json_text(record) for record in RECORDS[1:]])

OPTIONS = feed_options("google", landing_page=LANDING_PAGE)


def document_of(text):
    return (
        vesk_fares_to_xml.Converter(1)
        .fares_to_google_xml(text, TITLE, DOMAIN, {}, DEFAULT_IMAGE, LANDING_PAGE)
        .encode()
    )


def stored(path, text):
    data = text.encode()
    path.write_bytes(gzip.compress(data) if path.name.endswith(".gz") else data)
    return path


@pytest.mark.parametrize(
    "name, text, options",
    [
        ("fares.jsonl", LINES, []),
        ("fares.jsonl.gz", LINES, []),
        ("fares.json.gz", ARRAY, []),
        ("fares.txt", LINES, ["--input-format", "jsonl"]),
        ("fares.jsonl", ARRAY, ["--input-format", "json"]),
        ("-", LINES, ["--input-format", "jsonl"]),
        ("-", ARRAY, []),
    ],
    ids=[
        "jsonl by name",
        "jsonl.gz by name",
        "json.gz",
        "jsonl by option",
        "json by option",
        "jsonl on standard input",
        "json on standard input",
    ],
)
def test_every_input_gives_the_feed_of_the_same_fares_as_an_array(tmp_path, name, text, options):
    source = "-" if name == "-" else stored(tmp_path / name, text)
    stdin = text.encode() if name == "-" else None
    run = run_tool("google", source, "-o", tmp_path / "feed.xml", *options, *OPTIONS, stdin=stdin)
    assert run.returncode == 0, run.stderr
    assert (tmp_path / "feed.xml").read_bytes() == document_of(ARRAY)


def test_json_lines_into_a_set_of_shards(tmp_path):
    source = stored(tmp_path / "fares.jsonl.gz", LINES)
    sharded = run_tool("google", source, "-o", tmp_path / "lines.xml", "--shards", 3, *OPTIONS)
    assert sharded.returncode == 0, sharded.stderr
    array = stored(tmp_path / "fares.json", ARRAY)
    reference = run_tool("google", array, "-o", tmp_path / "array.xml", "--shards", 3, *OPTIONS)
    assert reference.returncode == 0, reference.stderr
    for shard in range(3):
        assert (tmp_path / f"lines-{shard:03d}.xml").read_bytes() == (
            tmp_path / f"array-{shard:03d}.xml"
        ).read_bytes()


BAD_LINE = '{"tessaroId": "F9", "journeyType": 7}'


@pytest.mark.parametrize("name", ["fares.jsonl", "fares.jsonl.gz", "-"])
def test_a_line_that_cannot_be_read_fails_with_its_number_and_leaves_the_target(tmp_path, name):
    # Line 45: the 43 fares, the blank line, then the bad one.
    text = LINES + "\n" + BAD_LINE + "\n" + json_text(flight_fare(tessaro_id="after"))
    with pytest.raises(OSError) as alone:
        vesk_fares_to_xml.Converter(1).fare_to_google_xml(BAD_LINE)
    source = "-" if name == "-" else stored(tmp_path / name, text)
    target = tmp_path / "feed.xml"
    target.write_bytes(b"the old feed")
    run = run_tool(
        "google",
        source,
        "-o",
        target,
        *(["--input-format", "jsonl"] if name == "-" else []),
        *OPTIONS,
        stdin=text.encode() if name == "-" else None,
    )
    assert run.returncode == 1, run.stderr
    assert f"vesk-fares-to-xml: error: line 45: {alone.value}\n".encode() in run.stderr
    assert str(alone.value).endswith("at line 1 column 36")
    assert target.read_bytes() == b"the old feed"
    assert leftovers(tmp_path, {"feed.xml", name}) == []


@pytest.mark.parametrize(
    "data, message",
    [
        (gzip.compress(LINES.encode())[:-100], "Compressed file ended before the end-of-stream"),
        (b"not gzip at all", "cannot read the input '{source}'"),
    ],
    ids=["cut short", "not gzip"],
)
def test_a_gz_input_that_cannot_be_decompressed_fails_and_leaves_the_target(
    tmp_path, data, message
):
    source = tmp_path / "fares.jsonl.gz"
    source.write_bytes(data)
    target = tmp_path / "feed.xml"
    target.write_bytes(b"the old feed")
    run = run_tool("google", source, "-o", target, *OPTIONS)
    assert run.returncode == 1, run.stderr
    assert message.format(source=source) in run.stderr.decode()
    assert target.read_bytes() == b"the old feed"
    assert leftovers(tmp_path, {"feed.xml", "fares.jsonl.gz"}) == []


@pytest.mark.parametrize(
    "source, options, message",
    [
        ("{fares}", ["--input-format", "csv"], "argument --input-format: invalid choice: 'csv'"),
        ("{folder}/missing.jsonl.gz", [], "cannot read the input '{folder}/missing.jsonl.gz'"),
    ],
    ids=["unknown format", "missing .gz input"],
)
def test_input_usage_errors_exit_2(tmp_path, source, options, message):
    names = {"folder": tmp_path, "fares": stored(tmp_path / "fares.jsonl", LINES)}
    run = run_tool("google", source.format(**names), *options, *OPTIONS)
    assert run.returncode == 2
    assert f"vesk-fares-to-xml: error: {message.format(**names)}" in run.stderr.decode()


@pytest.mark.parametrize(
    "sent, status",
    [(signal.SIGINT, 130), (signal.SIGTERM, 128 + signal.SIGTERM)],
    ids=["Ctrl-C", "termination"],
)
def test_a_set_interrupted_while_reading_leaves_the_previous_set(tmp_path, sent, status):
    previous = run_tool(
        "google", stored(tmp_path / "old.jsonl", LINES), "-o", tmp_path / "feed.xml.gz",
        "--shards", 3, *OPTIONS,
    )  # fmt: skip
    assert previous.returncode == 0, previous.stderr
    before = {path.name: path.read_bytes() for path in tmp_path.iterdir()}
    tool = subprocess.Popen(
        [sys.executable, "-m", "vesk_fares_to_xml_cli", "google", "-", "--input-format", "jsonl",
         "-o", str(tmp_path / "feed.xml.gz"), "--shards", "3", *OPTIONS],
        stdin=subprocess.PIPE,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE,
    )  # fmt: skip
    tool.stdin.write(LINES.encode() + b"\n")
    tool.stdin.flush()
    # The run cannot end before its input does, which stays open: once the set's temporary files
    # are there, it is writing them, and the signal comes in the middle of the set.
    while sum(name.endswith(".partial") for name in os.listdir(tmp_path)) < 3:
        assert tool.poll() is None, tool.stderr.read()
        time.sleep(0.005)
    tool.send_signal(sent)
    # Its input still open, the run ends by the signal alone.
    assert tool.wait(timeout=120) == status, tool.stderr.read()
    tool.stdin.close()
    tool.stderr.close()
    assert {path.name: path.read_bytes() for path in tmp_path.iterdir()} == before
