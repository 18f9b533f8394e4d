"""Leaks: every method and streaming function called 10,000 times in a fresh interpreter, with
valid and with failing arguments, leaves the reference counts of its arguments as they were, and
the bytes in use on the C heap, the number of Python's small-object blocks and the resident memory
where they were after a warm-up (within what the measuring itself and the interpreter's caches
take). The first two are counted exactly, so a leak of one small allocation per call shows as
hundreds of kilobytes, and of one object per call as ten thousand blocks."""

import ctypes
import json
import subprocess
import sys

import pytest

from fares import fares_text, flight_fare, json_text, package_fare
from signatures import FLIGHT_BATCH_METHODS, METHOD_PARAMETERS, SINGLE_FLIGHT_METHODS

ITERATIONS = 10_000
HEAP_LIMIT = 64 * 1024
BLOCKS_LIMIT = 1_000
RSS_LIMIT = 5 * 1024 * 1024

# AddressSanitizer keeps freed memory in quarantine and replaces both allocators, so memory says
# nothing about leaks there; the reference counts still do, and fewer calls show any change.
UNDER_ADDRESS_SANITIZER = hasattr(ctypes.CDLL(None), "__asan_init")
if UNDER_ADDRESS_SANITIZER:
    ITERATIONS = 2_000

FLIGHT = json_text(flight_fare())
FLIGHTS = fares_text(
    flight_fare(tessaro_id="F1", arrival="JFK"), flight_fare(tessaro_id="F2", arrival="CDG")
)
PACKAGE = json_text(package_fare())
PACKAGES = fares_text(package_fare(tessaro_id="P1"), package_fare(tessaro_id="P2"))
FLIGHT_LINES = FLIGHT + "\n\n" + json_text(flight_fare(tessaro_id="F2", origin="Köln")) + "\n"
NO_CITY = fares_text(flight_fare(destination=None))
NO_HOTEL_IMAGE = package_fare(images=())
FEED = ["Offers feed", "https://feeds.example/offers.xml"]
IMAGES = {"JFK": "https://img.example/new-york.jpg", "LHR": "https://img.example/london.jpg"}
FLIGHT_SETTINGS = [
    *FEED,
    IMAGES,
    "https://img.example/default.jpg",
    "https://travel.example/{{market_code}}/{{origin_iata}}",
]
LONE_SURROGATE = "text \ud800 with a lone surrogate"

CRITEO_BY_KEYWORD = dict(
    zip(METHOD_PARAMETERS["fares_to_criteo_xml"], [FLIGHTS, *FLIGHT_SETTINGS], strict=True)
)


def case(label, method, args, raises=None, fares_as="str", **kwargs):
    """One call, repeated: the method (__new__ for the constructor) or streaming function, its
    arguments ("$out" standing for a writable, "$progress" for a progress callable), and the
    exception it must raise (None: it returns). `fares_as` passes the fares (the first argument)
    as "bytes", as a "readable" of them that starts again once it has given them all (in small
    pieces), as a "failing readable" whose read raises ValueError, or as "parts": a list of them
    as a str, as bytes and as such a readable."""
    call = {
        "method": method,
        "args": args,
        "kwargs": kwargs,
        "raises": raises,
        "fares_as": fares_as,
    }
    return pytest.param(call, id=f"{method}-{label}")


CASES = [
    case("valid", "__new__", [1]),
    case("out of range", "__new__", [256], "OverflowError"),
    case("beyond 64 bits", "__new__", [2**70], "OverflowError"),
    case("not an integer", "__new__", ["one"], "TypeError"),
    *(case("valid", method, [FLIGHT]) for method in SINGLE_FLIGHT_METHODS),
    case("valid", "fare_to_vp_facebook_xml", [PACKAGE]),
    *(case("valid", method, [FLIGHTS, *FLIGHT_SETTINGS]) for method in FLIGHT_BATCH_METHODS),
    case("valid", "fares_to_vp_facebook_xml", [PACKAGES, *FEED]),
    case("by keyword", "fares_to_criteo_xml", [], **CRITEO_BY_KEYWORD),
    *(
        case("reading error", method, ['{"tessaroId": 7}'], "OSError")
        for method in [*SINGLE_FLIGHT_METHODS, "fare_to_vp_facebook_xml"]
    ),
    *(
        case("reading error", method, ["[{]", *FLIGHT_SETTINGS], "OSError")
        for method in FLIGHT_BATCH_METHODS
    ),
    case("reading error", "fares_to_vp_facebook_xml", ["[{]", *FEED], "OSError"),
    # The last argument has the wrong type, so every argument before it has been converted. (Not
    # None: its reference count moves with everything the interpreter does.)
    *(
        case("wrong type", method, [12.5], "TypeError")
        for method in [*SINGLE_FLIGHT_METHODS, "fare_to_vp_facebook_xml"]
    ),
    *(
        case("wrong type", method, [FLIGHTS, *FLIGHT_SETTINGS[:-1], 12.5], "TypeError")
        for method in FLIGHT_BATCH_METHODS
    ),
    case("wrong type", "fares_to_vp_facebook_xml", [PACKAGES, FEED[0], 12.5], "TypeError"),
    # A float, not a small int: small ints are shared by the whole interpreter (before 3.12), so
    # their reference counts move with it, like None's.
    case(
        "map value not a str",
        "fares_to_google_xml",
        [FLIGHTS, *FEED, {"JFK": "https://img.example/jfk.jpg", "CDG": 5.5}, *FLIGHT_SETTINGS[3:]],
        "TypeError",
    ),
    case("missing arguments", "fares_to_criteo_xml", [FLIGHTS, *FEED], "TypeError"),
    case(
        "too many arguments",
        "fares_to_criteo_xml",
        [FLIGHTS, *FLIGHT_SETTINGS, "extra text"],
        "TypeError",
    ),
    case(
        "unexpected keyword",
        "fares_to_criteo_xml",
        [FLIGHTS, *FLIGHT_SETTINGS],
        "TypeError",
        colour="blue",
    ),
    case(
        "multiple values",
        "fares_to_criteo_xml",
        [FLIGHTS, *FLIGHT_SETTINGS],
        "TypeError",
        domain="again",
    ),
    case("lone surrogate", "fare_to_facebook", [LONE_SURROGATE], "UnicodeEncodeError"),
    case(
        "lone surrogate",
        "fares_to_google_xml",
        [FLIGHTS, *FLIGHT_SETTINGS[:-1], LONE_SURROGATE],
        "UnicodeEncodeError",
    ),
    case(
        "lone surrogate in the map",
        "fares_to_get_blue_xml",
        [FLIGHTS, *FEED, {"JFK": LONE_SURROGATE}, *FLIGHT_SETTINGS[3:]],
        "UnicodeEncodeError",
    ),
    *(
        case("valid", f"write_{method}", [FLIGHTS, *FLIGHT_SETTINGS, "$out"])
        for method in FLIGHT_BATCH_METHODS
    ),
    case("valid", "write_fares_to_vp_facebook_xml", [PACKAGES, *FEED, "$out", "$progress"]),
    case(
        "bytes", "write_fares_to_google_xml", [FLIGHTS, *FLIGHT_SETTINGS, "$out"], fares_as="bytes"
    ),
    case(
        "reading error",
        "write_fares_to_criteo_xml",
        ["[{]", *FLIGHT_SETTINGS, "$out"],
        "OSError",
        fares_as="bytes",
    ),
    case(
        "readable",
        "write_fares_to_google_xml",
        [FLIGHTS, *FLIGHT_SETTINGS, "$out", "$progress"],
        fares_as="readable",
    ),
    case(
        "readable reading error",
        "write_fares_to_google_xml",
        [FLIGHTS + "]", *FLIGHT_SETTINGS, "$out"],
        "OSError",
        fares_as="readable",
    ),
    case(
        "read raises",
        "write_fares_to_google_xml",
        [FLIGHTS, *FLIGHT_SETTINGS, "$out"],
        "ValueError",
        fares_as="failing readable",
    ),
    case(
        "json lines in parts",
        "write_fares_to_google_xml",
        [FLIGHT_LINES, *FLIGHT_SETTINGS, "$out", "$progress"],
        fares_as="parts",
        input_format="jsonl",
    ),
    case(
        "json lines reading error",
        "write_fares_to_vp_facebook_xml",
        [PACKAGE + "\n{]\n", *FEED, "$out"],
        "OSError",
        fares_as="parts",
        input_format="jsonl",
    ),
    case(
        "json lines part of another type",
        "write_fares_to_google_xml",
        [[FLIGHT_LINES, 12.5], *FLIGHT_SETTINGS, "$out"],
        "TypeError",
        input_format="jsonl",
    ),
    case(
        "unknown input format",
        "write_fares_to_google_xml",
        [FLIGHTS, *FLIGHT_SETTINGS, "$out"],
        "ValueError",
        input_format="yaml",
    ),
    case(
        "no writable",
        "write_fares_to_google_xml",
        [FLIGHTS, *FLIGHT_SETTINGS, 12.5],
        "TypeError",
    ),
    case("no city name", "write_fares_to_facebook", [NO_CITY, *FLIGHT_SETTINGS, "$out"], "OSError"),
    case("no city name", "fares_to_facebook", [NO_CITY, *FLIGHT_SETTINGS], "OSError"),
    case("no city name", "fares_to_get_blue_xml", [NO_CITY, *FLIGHT_SETTINGS], "OSError"),
    case("no hotel image", "fare_to_vp_facebook_xml", [json_text(NO_HOTEL_IMAGE)], "OSError"),
    case(
        "no hotel image",
        "fares_to_vp_facebook_xml",
        [fares_text(NO_HOTEL_IMAGE, package_fare()), *FEED],
    ),
]

# Code of the probes below: heap_bytes(), the bytes in use on the C heap.
HEAP_BYTES = r"""
import ctypes

# The bytes malloc has handed out and not taken back, over all its arenas (glibc's mallinfo2);
# None where the C library has no such count.
class MallocInfo(ctypes.Structure):
    _fields_ = [
        (name, ctypes.c_size_t)
        for name in ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks",
                     "uordblks", "fordblks", "keepcost")
    ]

libc = ctypes.CDLL(None)
if hasattr(libc, "mallinfo2"):
    libc.mallinfo2.restype = MallocInfo

def heap_bytes():
    if not hasattr(libc, "mallinfo2"):
        return None
    info = libc.mallinfo2()
    return info.uordblks + info.hblkhd  # in the arenas, and in blocks of their own
"""

# Runs in a fresh interpreter: the case comes as JSON, so every argument is a new object of this
# process. The module's records are all passed on to a handler that drops them, so the logging
# bridge takes its full path on every call.
PROBE = (
    r"""
import builtins, ctypes, gc, json, logging, os, sys

import vesk_fares_to_xml

case, iterations = json.loads(sys.argv[1]), int(sys.argv[2])

class Drop(logging.Handler):
    def emit(self, record):
        pass

logger = logging.getLogger("vesk_fares_to_xml")
logger.setLevel(logging.DEBUG)
logger.addHandler(Drop())
logger.propagate = False

class Discard:
    def write(self, data):
        return len(data)

def progress(read, total):
    pass

class Rewinding:
    def __init__(self, data):
        self.data = data
        self.position = 0

    def read(self, size):
        piece = self.data[self.position : self.position + min(size, 16)]
        self.position = self.position + len(piece) if piece else 0
        return piece

class FailingRead:
    def read(self, size):
        raise ValueError("no")

converter = vesk_fares_to_xml.Converter(1)
if case["method"] == "__new__":
    method = vesk_fares_to_xml.Converter
elif case["method"].startswith("write_"):
    method = getattr(vesk_fares_to_xml, case["method"])
else:
    method = getattr(converter, case["method"])
stand_ins = {"$out": Discard(), "$progress": progress}
args = [stand_ins.get(arg, arg) if isinstance(arg, str) else arg for arg in case["args"]]
fares_as = case["fares_as"]
if fares_as == "bytes":
    args[0] = args[0].encode()
elif fares_as == "readable":
    args[0] = Rewinding(args[0].encode())
elif fares_as == "failing readable":
    args[0] = FailingRead()
elif fares_as == "parts":
    args[0] = [args[0], args[0].encode(), Rewinding(args[0].encode())]
kwargs = case["kwargs"]
expected = getattr(builtins, case["raises"]) if case["raises"] else ()

watched = [*args, *kwargs.values()]
watched += [
    item for value in watched if isinstance(value, dict) for pair in value.items() for item in pair
]

def call():
    try:
        method(*args, **kwargs)
    except expected:
        pass

def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")

"""
    + HEAP_BYTES
    + r"""
try:
    result = method(*args, **kwargs)
    outcome = type(result).__name__
except Exception as error:
    outcome = type(error).__name__

for _ in range(1000):
    call()
gc.collect()
counts_before = [sys.getrefcount(value) for value in watched]
resident_before = resident_bytes()
heap_before = heap_bytes()
blocks_before = sys.getallocatedblocks()
for _ in range(iterations):
    call()
gc.collect()
resident_after = resident_bytes()
heap_after = heap_bytes()
blocks_after = sys.getallocatedblocks()
counts_after = [sys.getrefcount(value) for value in watched]

print(json.dumps({
    "outcome": outcome,
    "refcount_changes": [
        [repr(value)[:60], after - before]
        for value, before, after in zip(watched, counts_before, counts_after, strict=True)
        if after != before
    ],
    "rss_growth": resident_after - resident_before,
    "heap_growth": None if heap_before is None else heap_after - heap_before,
    "blocks_growth": blocks_after - blocks_before,
}))
"""
)


@pytest.mark.parametrize("call", CASES)
def test_repeated_calls_leak_nothing(call):
    run = subprocess.run(
        [sys.executable, "-c", PROBE, json.dumps(call), str(ITERATIONS)],
        capture_output=True,
        text=True,
        timeout=300,
    )
    assert run.returncode == 0, run.stderr
    measured = json.loads(run.stdout)

    returned = "str"
    if call["method"] == "__new__":
        returned = "Converter"
    elif call["method"].startswith("write_"):
        returned = "int"
    assert measured["outcome"] == (call["raises"] or returned)
    assert measured["refcount_changes"] == []
    if not UNDER_ADDRESS_SANITIZER:
        if measured["heap_growth"] is not None:
            assert measured["heap_growth"] < HEAP_LIMIT, (
                f"the C heap grew by {measured['heap_growth']} bytes"
            )
        assert measured["blocks_growth"] < BLOCKS_LIMIT, (
            f"{measured['blocks_growth']} more small-object blocks"
        )
        assert measured["rss_growth"] < RSS_LIMIT, (
            f"resident memory grew by {measured['rss_growth']} bytes"
        )


# One fare of several megabytes, then the usual one again: the single-fare methods reuse their
# item from call to call, and must not keep the large fare's texts for the rest of the thread.
LARGE_FARE_PROBE = (
    r"""
import ctypes, gc, json, sys

import vesk_fares_to_xml

method = getattr(vesk_fares_to_xml.Converter(1), sys.argv[1])
usual, large = json.loads(sys.stdin.read())

"""
    + HEAP_BYTES
    + r"""
for _ in range(100):
    method(usual)
gc.collect()
before = heap_bytes()
method(large)
method(usual)
gc.collect()
print(heap_bytes() - before)
"""
)

LARGE_ID = "X" * (4 << 20)


@pytest.mark.skipif(
    UNDER_ADDRESS_SANITIZER or not hasattr(ctypes.CDLL(None), "mallinfo2"),
    reason="counts glibc's heap, which AddressSanitizer replaces",
)
@pytest.mark.parametrize(
    "method, usual, large",
    [
        *(
            (method, FLIGHT, json_text(flight_fare(tessaro_id=LARGE_ID)))
            for method in SINGLE_FLIGHT_METHODS
        ),
        ("fare_to_vp_facebook_xml", PACKAGE, json_text(package_fare(tessaro_id=LARGE_ID))),
    ],
    ids=[*SINGLE_FLIGHT_METHODS, "fare_to_vp_facebook_xml"],
)
def test_a_large_single_fare_leaves_no_memory_behind(method, usual, large):
    run = subprocess.run(
        [sys.executable, "-c", LARGE_FARE_PROBE, method],
        input=json.dumps([usual, large]),
        capture_output=True,
        text=True,
        timeout=300,
    )
    assert run.returncode == 0, run.stderr
    assert int(run.stdout) < HEAP_LIMIT, f"the C heap kept {int(run.stdout)} bytes"
