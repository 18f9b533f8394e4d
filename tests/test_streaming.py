"""The streaming functions: a batch's document written to a binary writable in chunks as it is
produced, from a str or from UTF-8 bytes read in place.

The batch method of the same name is the oracle: the chunks put together are exactly the UTF-8 of
its document, and the same records are logged in the same order.
"""

import functools
import gc
import io
import logging
import sys
import threading
import time

import pytest

import vesk_fares_to_xml

from fares import fares_text, flight_fare, package_fare
from feed_settings import FLIGHT_SETTINGS, PACKAGE_SETTINGS
from signatures import FLIGHT_BATCH, METHODS, PACKAGE, PACKAGE_BATCH, STREAM_FUNCTIONS
from streams import Chunks, as_kind

CHUNK_LIMIT = 1024 * 1024

# A city name of each width a str can have.
CITIES = {"ascii": "Oslo", "latin-1": "Köln", "two bytes": "Αθήνα", "astral": "Pa😀ris"}


def settings_of(method):
    return PACKAGE_SETTINGS if METHODS[method].fare == PACKAGE else FLIGHT_SETTINGS


# Enough fares for a document of several chunks (of at most CHUNK_LIMIT bytes).
MANY = 8000


@functools.cache
def many_fares(method, city, count=MANY):
    """Enough fares for a document of several chunks, every item holding `city`; made once per
    process, since many tests read the same list."""
    if METHODS[method].fare == PACKAGE:
        fares = [
            package_fare(tessaro_id=f"P{index}", destination=(city, "Land"))
            for index in range(count)
        ]
    else:
        fares = [
            flight_fare(tessaro_id=f"F{index}", origin=city, market="GB") for index in range(count)
        ]
    return fares_text(*fares)


@pytest.mark.parametrize("kind", ["str", "bytes", "bytearray", "memoryview", "mmap"])
@pytest.mark.parametrize("width", CITIES)
@pytest.mark.parametrize("function", STREAM_FUNCTIONS)
def test_chunks_make_the_batch_document(converter, feed_log, function, width, kind):
    method = STREAM_FUNCTIONS[function]
    text = many_fares(method, CITIES[width])
    expected = getattr(converter, method)(text, *settings_of(method))
    expected_records = list(feed_log.seen)
    feed_log.records.clear()

    out = Chunks()
    items = getattr(vesk_fares_to_xml, function)(as_kind(text, kind), *settings_of(method), out)

    assert out.document == expected.encode("utf-8")
    assert feed_log.seen == expected_records
    assert items == MANY
    assert len(out.chunks) > 2
    assert all(0 < len(chunk) <= CHUNK_LIMIT for chunk in out.chunks)
    # Chunks are cut inside items and their markup, but never inside a character.
    assert any(not chunk.endswith((b">", b"\n")) for chunk in out.chunks[:-1])
    for chunk in out.chunks:
        chunk.decode("utf-8")


def test_a_character_too_long_for_a_chunk_still_comes_whole(converter):
    city = "😀" * 300_000  # one item of 1.2 MB: cut into chunks that end between characters
    text = fares_text(flight_fare(origin=city))
    out = Chunks()
    vesk_fares_to_xml.write_fares_to_criteo_xml(text, *FLIGHT_SETTINGS, out)
    assert out.document == converter.fares_to_criteo_xml(text, *FLIGHT_SETTINGS).encode()
    assert all(len(chunk) <= CHUNK_LIMIT for chunk in out.chunks)
    for chunk in out.chunks:
        chunk.decode("utf-8")


def error_of(function, fares, *settings):
    with pytest.raises(OSError) as raised:
        getattr(vesk_fares_to_xml, function)(fares, *settings, Chunks())
    assert type(raised.value) is OSError
    return raised.value.args[0]


def reading_error_of(converter, text):
    with pytest.raises(OSError) as raised:
        converter.fares_to_google_xml(text, *FLIGHT_SETTINGS)
    return raised.value.args[0]


GOOD = fares_text(flight_fare(origin="Zürich"), flight_fare(tessaro_id="F2"))


@pytest.mark.parametrize(
    "bad_bytes",
    [b"\xff", b"\xc3", b"\xc3\x28", b"\xe2\x82", b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"\xc0\xaf"],
    ids=[
        "no lead byte",
        "cut short",
        "bad second byte",
        "cut short of three",
        "surrogate",
        "beyond U+10FFFF",
        "overlong",
    ],
)
@pytest.mark.parametrize("place", ["read string", "key", "skipped string"])
def test_bytes_that_are_not_utf8_inside_a_string_are_a_reading_error(bad_bytes, place):
    if place == "read string":
        text = GOOD.encode().replace("Zürich".encode(), b"Z" + bad_bytes + b"rich")
    elif place == "key":
        text = GOOD.encode().replace(b'{"tessaroId"', b'{"t' + bad_bytes + b'": 1, "tessaroId"', 1)
    else:
        text = GOOD.encode().replace(b'{"tessaroId"', b'{"x": "' + bad_bytes + b'", "tessaroId"', 1)
    column = text.index(bad_bytes) + 1
    message = error_of("write_fares_to_google_xml", text, *FLIGHT_SETTINGS)
    assert message == f"invalid unicode code point at line 1 column {column}"


@pytest.mark.parametrize("bad_bytes", [b"\xff", b"\xc3\xa9"], ids=["not utf-8", "é"])
@pytest.mark.parametrize(
    "before, after",
    [(b"[", b"]"), (b'[{"tessaroId"', b': "F1"}]'), (b"[true", b"]"), (b"[1.5", b"]")],
    ids=["value", "after a key", "after a literal", "after a number"],
)
def test_bytes_outside_strings_fail_as_a_str_would(converter, bad_bytes, before, after):
    text = before + bad_bytes + after
    str_message = reading_error_of(converter, (before + "é".encode() + after).decode())
    assert error_of("write_fares_to_google_xml", text, *FLIGHT_SETTINGS) == str_message


def test_invalid_utf8_after_many_fares_is_reported_at_its_place(converter):
    text = many_fares("fares_to_google_xml", "Köln").encode()
    broken = text[:-3] + b"\xff" + text[-2:]
    message = error_of("write_fares_to_google_xml", broken, *FLIGHT_SETTINGS)
    assert message == f"invalid unicode code point at line 1 column {len(text) - 2}"


class Failing(Exception):
    pass


class FailingWriter(Chunks):
    def __init__(self, fail_at):
        super().__init__()
        self.fail_at = fail_at

    def write(self, data):
        if len(self.chunks) == self.fail_at:
            raise Failing(f"chunk {self.fail_at}")
        return super().write(data)


@pytest.mark.parametrize("fail_at", [0, 3], ids=["first chunk", "later chunk"])
def test_an_exception_of_write_stops_the_call_and_propagates(fail_at):
    out = FailingWriter(fail_at)
    text = many_fares("fares_to_facebook", "Oslo")
    with pytest.raises(Failing, match=f"^chunk {fail_at}$"):
        vesk_fares_to_xml.write_fares_to_facebook(text, *FLIGHT_SETTINGS, out)
    assert len(out.chunks) == fail_at


def test_a_raw_writable_that_takes_part_of_a_chunk_gets_the_rest(converter):
    class Trickle(Chunks):
        def write(self, data):
            return super().write(bytes(data[:1000]))

    out = Trickle()
    text = many_fares("fares_to_google_xml", "Köln")
    vesk_fares_to_xml.write_fares_to_google_xml(text, *FLIGHT_SETTINGS, out)
    assert out.document == converter.fares_to_google_xml(text, *FLIGHT_SETTINGS).encode()


def test_a_writable_that_takes_nothing_is_an_error():
    class Stuck:
        def write(self, data):
            return 0

    with pytest.raises(OSError, match="took none"):
        vesk_fares_to_xml.write_fares_to_google_xml(GOOD, *FLIGHT_SETTINGS, Stuck())


def test_a_bytearray_cannot_change_while_it_is_read():
    data = bytearray(GOOD.encode())

    class Grows(Chunks):
        def write(self, chunk):
            data.extend(b" ")
            return super().write(chunk)

    with pytest.raises(BufferError):
        vesk_fares_to_xml.write_fares_to_google_xml(data, *FLIGHT_SETTINGS, Grows())


@pytest.mark.parametrize("kind", ["str", "bytes"])
@pytest.mark.parametrize("city", ["Oslo", "Αθήνα"], ids=["ascii", "wide"])
def test_progress_reports_bytes_read_about_once_a_mib_and_at_the_end(kind, city):
    text = many_fares("fares_to_google_xml", city, count=16_000)
    total = len(text.encode())
    assert total > 4 * 2**20
    reports = []
    vesk_fares_to_xml.write_fares_to_google_xml(
        as_kind(text, kind),
        *FLIGHT_SETTINGS,
        Chunks(),
        lambda read, whole: reports.append((read, whole)),
    )
    assert reports[-1] == (total, total)
    assert {whole for _, whole in reports} == {total}
    read = [read for read, _ in reports]
    assert read == sorted(read)
    assert total // 2**20 - 1 <= len(reports) <= total // 2**20 + 2
    steps = [later - earlier for earlier, later in zip(read[:-2], read[1:-1], strict=True)]
    assert all(step >= 2**20 for step in steps)


def test_an_exception_of_progress_stops_the_call_and_propagates():
    def progress(read, total):
        raise Failing("progress")

    out = Chunks()
    text = many_fares("fares_to_google_xml", "Oslo")
    with pytest.raises(Failing, match="progress"):
        vesk_fares_to_xml.write_fares_to_google_xml(text, *FLIGHT_SETTINGS, out, progress)


@pytest.mark.parametrize(
    "function, fares, message",
    [
        pytest.param(
            "write_fares_to_google_xml",
            fares_text(flight_fare(), flight_fare()) + "]",
            "trailing characters at line 1 column ",
            id="reading error after the last fare",
        ),
        pytest.param(
            "write_fares_to_facebook",
            None,
            "No translations available for : CDG",
            id="fares without city names, found at the end",
        ),
    ],
)
def test_a_failure_found_after_chunks_were_written_raises_the_batch_error(
    converter, function, fares, message
):
    if fares is None:
        fares = (
            many_fares("fares_to_facebook", "Oslo")[:-1]
            + ", "
            + fares_text(flight_fare(destination=None))[1:]
        )
    out = Chunks()
    with pytest.raises(OSError) as raised:
        getattr(vesk_fares_to_xml, function)(fares, *FLIGHT_SETTINGS, out)
    with pytest.raises(OSError) as from_method:
        getattr(converter, STREAM_FUNCTIONS[function])(fares, *FLIGHT_SETTINGS)
    assert raised.value.args == from_method.value.args
    assert raised.value.args[0].startswith(message)


@pytest.mark.parametrize(
    "arguments, keywords, message",
    [
        (
            [GOOD, *FLIGHT_SETTINGS],
            {},
            "write_fares_to_google_xml() missing 1 required positional argument: 'out'",
        ),
        (
            [GOOD, *FLIGHT_SETTINGS, Chunks(), None, 1],
            {},
            "write_fares_to_google_xml() takes from 7 to 8 positional arguments but 9 were given",
        ),
        (
            [GOOD, *FLIGHT_SETTINGS, Chunks()],
            {"colour": "blue"},
            "write_fares_to_google_xml() got an unexpected keyword argument 'colour'",
        ),
        (
            [12, *FLIGHT_SETTINGS, Chunks()],
            {},
            "argument 'fare_objects_list': 'int' object cannot be converted to 'str', a "
            "bytes-like object or a binary readable",
        ),
        (
            [GOOD, *FLIGHT_SETTINGS[:2], ["JFK"], *FLIGHT_SETTINGS[3:], Chunks()],
            {},
            "argument 'image_mapping': 'list' object cannot be converted to 'dict'",
        ),
        (
            [GOOD, *FLIGHT_SETTINGS, io.StringIO()],
            {},
            None,  # a text writable takes no bytes: its own TypeError, raised by write
        ),
        (
            [GOOD, *FLIGHT_SETTINGS, 12],
            {},
            "argument 'out': 'int' object has no write method",
        ),
        (
            [GOOD, *FLIGHT_SETTINGS, Chunks()],
            {"progress": 12},
            "argument 'progress': 'int' object is not callable",
        ),
    ],
    ids=[
        "missing out",
        "too many",
        "unknown keyword",
        "fares of another type",
        "image map of another type",
        "text writable",
        "no writable",
        "progress not callable",
    ],
)
def test_binding_and_conversion_errors(arguments, keywords, message):
    with pytest.raises(TypeError) as raised:
        vesk_fares_to_xml.write_fares_to_google_xml(*arguments, **keywords)
    if message is not None:
        assert str(raised.value) == message


def test_every_parameter_by_keyword(converter):
    names = [*FLIGHT_BATCH, "out", "progress"]
    out = Chunks()
    values = [GOOD, *FLIGHT_SETTINGS, out, None]
    items = vesk_fares_to_xml.write_fares_to_criteo_xml(**dict(zip(names, values, strict=True)))
    assert items == 2
    assert out.document == converter.fares_to_criteo_xml(GOOD, *FLIGHT_SETTINGS).encode()
    out = Chunks()
    vesk_fares_to_xml.write_fares_to_vp_facebook_xml(
        out=out,
        **dict(zip(PACKAGE_BATCH, [fares_text(package_fare()), *PACKAGE_SETTINGS], strict=True)),
    )
    assert (
        out.document
        == converter.fares_to_vp_facebook_xml(
            fares_text(package_fare()), *PACKAGE_SETTINGS
        ).encode()
    )


def test_the_batch_methods_still_refuse_bytes(converter):
    with pytest.raises(TypeError, match="^argument 'fare_objects_list': 'bytes' object"):
        converter.fares_to_google_xml(GOOD.encode(), *FLIGHT_SETTINGS)


def test_into_a_gzip_file_and_a_real_file(converter, tmp_path):
    import gzip

    text = many_fares("fares_to_get_blue_xml", "Αθήνα")
    expected = converter.fares_to_get_blue_xml(text, *FLIGHT_SETTINGS).encode()
    with gzip.open(tmp_path / "feed.xml.gz", "wb") as compressed:
        vesk_fares_to_xml.write_fares_to_get_blue_xml(text, *FLIGHT_SETTINGS, compressed)
    with open(tmp_path / "feed.xml", "wb") as plain:
        vesk_fares_to_xml.write_fares_to_get_blue_xml(text.encode(), *FLIGHT_SETTINGS, plain)
    assert gzip.decompress((tmp_path / "feed.xml.gz").read_bytes()) == expected
    assert (tmp_path / "feed.xml").read_bytes() == expected


@pytest.fixture
def gil_let_go_only_on_purpose():
    """The GIL changes hands only where its holder lets it go (a blocking call, or C code that
    releases it): never because another thread has waited for it long enough, nor in a finalizer
    that a garbage collection runs in the middle of C code. The module's records reach no handler
    of the root logger meanwhile: pytest's own writes to a file, and writing lets the GIL go
    whoever holds it."""
    interval = sys.getswitchinterval()
    module_logger = logging.getLogger("vesk_fares_to_xml")
    propagate = module_logger.propagate
    gc.collect()
    gc.disable()
    sys.setswitchinterval(1000)
    module_logger.propagate = False
    yield
    module_logger.propagate = propagate
    sys.setswitchinterval(interval)
    gc.enable()


def stream_google_feed(fares, out):
    """A streaming call. While it runs, this frame is the innermost Python frame of its thread
    except when the call runs Python code of its own (the writable's write)."""
    return vesk_fares_to_xml.write_fares_to_google_xml(fares, *FLIGHT_SETTINGS, out)


class GilWatch(Chunks):
    """A writable whose every chunk wakes a watcher thread, which looks at what the calling thread
    is running once the watcher has the GIL, and stops when it finds that thread inside
    stream_google_feed's call with no Python code on top: the document being made while the
    calling thread does not hold the GIL. The watcher can have the GIL only when the calling
    thread has let it go, so when nothing else does, what it finds tells where that was."""

    def __init__(self):
        super().__init__()
        self.caller = threading.get_ident()
        self.chunk_written = threading.Event()
        self.stopping = False
        self.found_making = False
        self.looks = 0
        self.watcher = threading.Thread(target=self._watch)
        self.watcher.start()

    def write(self, data):
        self.chunk_written.set()
        return super().write(data)

    def _watch(self):
        while not self.found_making and not self.stopping:
            self.chunk_written.wait()
            self.chunk_written.clear()
            frame = sys._current_frames()[self.caller]
            self.found_making = frame.f_code is stream_google_feed.__code__
            self.looks += 1

    def stop(self):
        self.stopping = True
        self.chunk_written.set()
        self.watcher.join(timeout=60)  # a guard: the watcher ends as soon as it has the GIL
        assert not self.watcher.is_alive()


@pytest.mark.parametrize(
    "kind, released",
    [("str", True), ("bytes", True), ("memoryview", True), ("bytearray", False)],
)
def test_other_threads_run_while_the_document_is_made_unless_the_input_can_change(
    converter, gil_let_go_only_on_purpose, kind, released
):
    text = many_fares("fares_to_google_xml", "Αθήνα")
    expected = converter.fares_to_google_xml(text, *FLIGHT_SETTINGS).encode()
    fares = as_kind(text, kind)
    out = GilWatch()
    try:
        assert stream_google_feed(fares, out) == MANY
        assert out.document == expected
        # Released: the watcher takes the GIL while the document is made, once the OS runs it.
        # The OS promises no time for that, so the call is made again until the watcher has run
        # while one was making its document; the deadline only ends a run that never gets there.
        deadline = time.monotonic() + 120
        while released and not out.found_making:
            assert time.monotonic() < deadline, "the watcher never ran during a call"
            out.chunks.clear()
            assert stream_google_feed(fares, out) == MANY
            assert out.document == expected
    finally:
        out.stop()
    # Held (another thread could change a bytearray under the reader): the call never let the GIL
    # go, so the watcher could look only once the call had returned, and found it done.
    assert out.found_making == released
    assert out.looks >= 1


def test_a_feed_streamed_from_inside_a_writable_leaves_the_outer_one_whole(converter, feed_log):
    inner_text = many_fares("fares_to_criteo_xml", "Köln", count=10)
    inner_outs = []

    class Nesting(Chunks):
        def write(self, data):
            inner = Chunks()
            vesk_fares_to_xml.write_fares_to_criteo_xml(inner_text, *FLIGHT_SETTINGS, inner)
            inner_outs.append(inner.document)
            return super().write(data)

    text = many_fares("fares_to_google_xml", "Αθήνα")
    out = Nesting()
    assert vesk_fares_to_xml.write_fares_to_google_xml(text, *FLIGHT_SETTINGS, out) == MANY
    assert out.document == converter.fares_to_google_xml(text, *FLIGHT_SETTINGS).encode()
    inner_expected = converter.fares_to_criteo_xml(inner_text, *FLIGHT_SETTINGS).encode()
    assert inner_outs == [inner_expected] * len(out.chunks)


def test_a_lone_surrogate_in_a_str_fails_its_conversion():
    text = many_fares("fares_to_google_xml", "Köln")
    text = text[:-2] + "\ud800" + text[-2:]
    out = Chunks()
    with pytest.raises(UnicodeEncodeError):
        vesk_fares_to_xml.write_fares_to_google_xml(text, *FLIGHT_SETTINGS, out)
    with pytest.raises(UnicodeEncodeError):
        vesk_fares_to_xml.write_fares_to_google_xml(text, *FLIGHT_SETTINGS, 12)
