"""What the tests of the streaming functions' inputs pass and receive: settings per feed, fares as
JSON Lines, a writable that keeps its chunks, a binary readable that gives its bytes in pieces, and
the fares as each kind of input a caller passes."""

import gzip
import io
import mmap

import vesk_fares_to_xml

from fares import json_text
from signatures import METHODS, PACKAGE, STREAM_FUNCTIONS

FLIGHT_SETTINGS = [
    "Offers",
    "https://feeds.example/offers.xml",
    {"CDG": "https://img.example/paris.jpg"},
    "https://img.example/default.jpg",
    "https://travel.example/{{market_code}}/{{origin_iata}}-{{destination_iata}}",
]
PACKAGE_SETTINGS = FLIGHT_SETTINGS[:2]


def settings_of(function):
    """The settings a streaming function (or its batch method) takes before `out`."""
    method = STREAM_FUNCTIONS.get(function, function)
    return PACKAGE_SETTINGS if METHODS[method].fare == PACKAGE else FLIGHT_SETTINGS


def stream(function, fares, out=None, *args, **keywords):
    """Calls the streaming function with its feed's settings; the number of items (or report)."""
    return getattr(vesk_fares_to_xml, function)(
        fares, *settings_of(function), Chunks() if out is None else out, *args, **keywords
    )


def fare_lines(*fares):
    """The JSON Lines of the fares: one a line, each line ended by a line feed."""
    return "".join(json_text(fare) + "\n" for fare in fares)


class Chunks:
    """A writable that keeps what it is given, chunk by chunk."""

    def __init__(self):
        self.chunks = []

    def write(self, data):
        assert type(data) is bytes
        self.chunks.append(data)
        return len(data)

    @property
    def document(self):
        return b"".join(self.chunks)


class Pieces:
    """A binary readable that gives `data` in pieces of at most `size` bytes (all it is asked for
    when `size` is None), noting the size each read asks for and how many of its pieces are alive
    at most at once."""

    class Piece(bytes):
        """A piece that counts itself among its readable's living pieces until it is freed."""

        def __new__(cls, data, readable):
            piece = super().__new__(cls, data)
            piece.readable = readable
            readable.alive += 1
            readable.most_alive = max(readable.most_alive, readable.alive)
            return piece

        def __del__(self):
            self.readable.alive -= 1

    def __init__(self, data, size=None):
        self.data = memoryview(data)
        self.size = size
        self.position = 0
        self.asked = []
        self.alive = 0
        self.most_alive = 0

    def read(self, size):
        self.asked.append(size)
        end = self.position + (size if self.size is None else min(size, self.size))
        piece = self.Piece(self.data[self.position : end], self)
        self.position = min(end, len(self.data))
        return piece


INPUT_KINDS = ["str", "bytes", "bytearray", "memoryview", "mmap", "small pieces", "gzip"]


def as_kind(text, kind):
    """The fares (a str, or bytes for any kind but "str") as the kind of object a caller passes.
    "small pieces" is a readable whose pieces cut lines, values and characters; "gzip" a GzipFile
    decompressing as it is read."""
    if kind == "str":
        return text
    data = text.encode("utf-8") if isinstance(text, str) else text
    if kind == "bytes":
        return data
    if kind == "bytearray":
        return bytearray(data)
    if kind == "memoryview":
        return memoryview(data)
    if kind == "mmap":
        mapping = mmap.mmap(-1, len(data))
        mapping.write(data)
        return mapping
    if kind == "small pieces":
        return Pieces(data, size=7)
    if kind == "gzip":
        return gzip.GzipFile(fileobj=io.BytesIO(gzip.compress(data)), mode="rb")
    raise ValueError(kind)
