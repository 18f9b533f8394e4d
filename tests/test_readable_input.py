"""Fares read from a binary readable: in pieces of 1 MiB as the reader needs them, for a JSON array
as for JSON Lines, with the document, errors and positions of the same bytes given whole, memory
bounded by the pieces rather than the input, and progress without a total."""

import ctypes
import gzip
import json
import pathlib
import subprocess
import sys
import tracemalloc

import pytest

from fares import flight_fare, package_fare
from streams import Chunks, Pieces, fare_lines, stream

GOOGLE = "write_fares_to_google_xml"
PACKAGES = "write_fares_to_vp_facebook_xml"
PIECE = 2**20
UNDER_ADDRESS_SANITIZER = hasattr(ctypes.CDLL(None), "__asan_init")


def flight_fares(count):
    """Flight fares whose texts hold characters of every UTF-8 length."""
    cities = ["Oslo", "Köln", "Αθήνα", "Pa😀ris"]
    return [flight_fare(tessaro_id=f"F{n}", origin=cities[n % 4]) for n in range(count)]


def pretty(fares):
    """A JSON array of the fares over many lines, so that positions have lines and columns."""
    return json.dumps(fares, ensure_ascii=False, indent=1).encode()


def outcome(function, fares, **keywords):
    """The call's result, or its OSError's message, and the document it wrote."""
    out = Chunks()
    try:
        return stream(function, fares, out, **keywords), out.document
    except OSError as error:
        assert type(error) is OSError
        return error.args, out.document


class Discard:
    def write(self, data):
        return len(data)


@pytest.mark.parametrize("size", [None, 7, 4096], ids=["as asked", "7 bytes", "4 KiB"])
@pytest.mark.parametrize(
    "function, fares",
    [
        (GOOGLE, pretty(flight_fares(6000))),
        (PACKAGES, pretty([package_fare(tessaro_id=f"P{n}") for n in range(1500)])),
        (GOOGLE, b"[]"),
    ],
    ids=["flight fares", "package fares", "no fares"],
)
def test_an_array_from_a_readable_gives_the_document_of_its_bytes(function, fares, size):
    readable = Pieces(fares, size)
    assert outcome(function, readable) == outcome(function, fares)
    assert set(readable.asked) == {PIECE}
    assert readable.position == len(fares)


def test_gzip_files_and_pipes_are_readables(tmp_path):
    fares = flight_fares(3000)
    for form, text, keywords in [
        ("json", pretty(fares), {}),
        ("jsonl", fare_lines(*fares).encode(), {"input_format": "jsonl"}),
    ]:
        expected = outcome(GOOGLE, text, **keywords)
        (tmp_path / f"{form}.gz").write_bytes(gzip.compress(text))
        with gzip.open(tmp_path / f"{form}.gz", "rb") as compressed:
            assert outcome(GOOGLE, compressed, **keywords) == expected
        pipe = subprocess.Popen(["gzip", "-dc", tmp_path / f"{form}.gz"], stdout=subprocess.PIPE)
        with pipe:
            assert outcome(GOOGLE, pipe.stdout, **keywords) == expected


@pytest.mark.parametrize("piece", [bytearray, memoryview], ids=["bytearray", "memoryview"])
def test_pieces_may_be_any_bytes_like_object(piece):
    fares = fare_lines(*flight_fares(50)).encode()

    class Other(Pieces):
        def read(self, size):
            return piece(super().read(size))

    expected = outcome(GOOGLE, fares, input_format="jsonl")
    assert outcome(GOOGLE, Other(fares, 100), input_format="jsonl") == expected


# A JSON array over many lines (more than one piece), broken at its start, far into it and at
# its end.
ARRAY = pretty(flight_fares(12_000))
LATE = ARRAY.rindex(b'"F11990"')
BROKEN_ARRAYS = {
    "empty": b"",
    "not an array": b'{"tessaroId": "F1"}',
    "syntax early": ARRAY[:1] + b"," + ARRAY[1:],
    "wrong type late": ARRAY[:LATE] + b"11990" + ARRAY[LATE + 8 :],
    "not utf-8 late": ARRAY[:LATE] + b'"F\xff"' + ARRAY[LATE + 8 :],
    "cut short": ARRAY[:-3],
    "trailing characters": ARRAY + b"\n ]",
}


@pytest.mark.parametrize("size", [None, 999], ids=["as asked", "999 bytes"])
@pytest.mark.parametrize("text", BROKEN_ARRAYS.values(), ids=BROKEN_ARRAYS)
def test_an_array_from_a_readable_fails_where_its_bytes_fail(feed_log, text, size):
    from_bytes = outcome(GOOGLE, text)
    bytes_records = list(feed_log.seen)
    feed_log.records.clear()
    assert outcome(GOOGLE, Pieces(text, size)) == from_bytes
    # The message is the same; the text logged beside it is what the reader still held.
    [(_, _, message), (_, _, logged)] = feed_log.seen[-2:]
    assert message == bytes_records[-2][2]
    held = logged.removeprefix("Json string: ")
    assert held in text.decode("utf-8", "replace")
    if len(text) > 2 * PIECE:
        assert len(held) < len(text) // 2


class Failing(Exception):
    pass


class FailingAt(Pieces):
    """Raises at its `fail_at`-th read (from 0)."""

    def __init__(self, data, fail_at):
        super().__init__(data)
        self.fail_at = fail_at
        self.calls = 0

    def read(self, size):
        self.calls += 1
        if self.calls > self.fail_at:
            raise Failing(f"read {self.fail_at}")
        return super().read(size)


@pytest.mark.parametrize("fail_at", [0, 2], ids=["first read", "later read"])
@pytest.mark.parametrize(
    "fares, input_format",
    [
        (lambda readable: readable, "json"),
        (lambda readable: readable, "jsonl"),
        (lambda readable: ["\n", readable, "never read\n"], "jsonl"),
    ],
    ids=["array", "lines", "part of lines"],
)
def test_an_exception_of_read_stops_the_call_and_propagates(fares, input_format, fail_at):
    text = ARRAY if input_format == "json" else fare_lines(*flight_fares(8000)).encode()
    readable = FailingAt(text, fail_at)
    out = Chunks()
    with pytest.raises(Failing, match=f"^read {fail_at}$"):
        stream(GOOGLE, fares(readable), out, input_format=input_format)
    assert readable.calls == fail_at + 1
    assert (len(out.chunks) > 0) == (fail_at > 0)


@pytest.mark.parametrize("piece", ["text", None, 12], ids=repr)
def test_a_read_that_gives_no_bytes_like_object_is_a_type_error(piece):
    class Wrong:
        def read(self, size):
            return piece

    with pytest.raises(TypeError) as raised:
        stream(GOOGLE, Wrong())
    kind = type(piece).__name__
    assert str(raised.value) == f"read() gave a '{kind}' object, not a bytes-like object"


def test_nothing_is_read_before_every_argument_is_converted():
    readable = Pieces(ARRAY)
    with pytest.raises(TypeError, match="argument 'out'"):
        stream(GOOGLE, readable, 12)
    with pytest.raises(ValueError, match="input_format"):
        stream(GOOGLE, readable, input_format="yaml")
    assert readable.asked == []


LINES = fare_lines(*flight_fares(16_000))
LINES_SIZE = len(LINES.encode())
ARRAY_SIZE = len(ARRAY)
# The end of a line some way into LINES.
CUT = LINES.index("\n", 5000) + 1


@pytest.mark.parametrize(
    "fares, input_format, total, size",
    [
        (LINES, "jsonl", LINES_SIZE, LINES_SIZE),
        ([LINES[:CUT], LINES[CUT:].encode()], "jsonl", LINES_SIZE, LINES_SIZE),
        (Pieces(LINES.encode()), "jsonl", None, LINES_SIZE),
        ([LINES[:CUT], Pieces(LINES[CUT:].encode())], "jsonl", None, LINES_SIZE),
        (Pieces(ARRAY), "json", None, ARRAY_SIZE),
    ],
    ids=["lines", "parts", "readable lines", "parts with a readable", "readable array"],
)
def test_progress_gives_the_total_only_when_it_is_known_up_front(fares, input_format, total, size):
    assert size > 4 * PIECE
    reports = []
    stream(
        GOOGLE,
        fares,
        Discard(),
        lambda read, whole: reports.append((read, whole)),
        input_format=input_format,
    )
    assert {whole for _, whole in reports} == {total}
    read = [read for read, _ in reports]
    assert read[-1] == size
    assert read == sorted(read)
    assert size // PIECE - 1 <= len(reports) <= size // PIECE + 2


def test_json_lines_from_a_readable_are_read_piece_by_piece():
    count = 60_000
    lines = fare_lines(*flight_fares(count)).encode()
    readable = Pieces(lines)
    tracemalloc.start()
    try:
        items = stream(GOOGLE, readable, Discard(), input_format="jsonl")
        _, peak = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    assert items == count
    assert len(lines) > 16 * PIECE
    assert readable.asked == [PIECE] * (len(lines) // PIECE + 2)
    # Each piece was let go before the next was read.
    assert readable.most_alive == 1
    # A piece, a chunk of the document and the call's small objects, not the input.
    assert peak < 4 * PIECE


# In a fresh process: JSON Lines many times the size of anything the call may hold, made by the
# readable as it is read, and the growth of the process's peak resident memory meanwhile.
PEAK_PROBE = r"""
import json, resource, sys

import vesk_fares_to_xml

sys.path[:0] = sys.argv[1:]
from fares import flight_fare
from streams import FLIGHT_SETTINGS, fare_lines

block = fare_lines(*[flight_fare(tessaro_id=f"F{n}", origin="Köln") for n in range(2000)]).encode()
blocks = 400

class Repeating:
    def __init__(self):
        self.given = 0

    def read(self, size):
        if self.given == blocks:
            return b""
        self.given += 1
        return block

class Discard:
    def write(self, data):
        return len(data)

vesk_fares_to_xml.write_fares_to_google_xml(
    block * 5, *FLIGHT_SETTINGS, Discard(), input_format="jsonl"
)
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
items = vesk_fares_to_xml.write_fares_to_google_xml(
    Repeating(), *FLIGHT_SETTINGS, Discard(), input_format="jsonl"
)
after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
print(json.dumps({"items": items, "input": len(block) * blocks, "growth": after - before}))
"""


@pytest.mark.skipif(UNDER_ADDRESS_SANITIZER, reason="freed memory stays in ASan's quarantine")
def test_json_lines_from_a_readable_hold_about_a_piece_and_a_chunk():
    tests = str(pathlib.Path(__file__).parent)
    run = subprocess.run(
        [sys.executable, "-c", PEAK_PROBE, tests], capture_output=True, text=True, timeout=300
    )
    assert run.returncode == 0, run.stderr
    measured = json.loads(run.stdout)
    assert measured["items"] == 800_000
    assert measured["input"] > 200 * PIECE
    assert measured["growth"] < 16 * PIECE
