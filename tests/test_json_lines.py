"""JSON Lines (input_format="jsonl"): one fare a line, blank lines skipped but counted, from every
kind of input and from lists and tuples of parts read one after another.

The oracles are the same fares read as one JSON array (the same document, byte for byte, and the
same log records) and, for a line that cannot be read, the single-fare method given that line
alone: its message, after the line's number."""

import logging

import pytest

from fares import fares_text, flight_fare, json_text, package_fare
from signatures import BATCH_LOGGERS, STREAM_FUNCTIONS
from streams import (
    FLIGHT_SETTINGS,
    INPUT_KINDS,
    Chunks,
    as_kind,
    fare_lines,
    stream,
)

GOOGLE = "write_fares_to_google_xml"
PACKAGES = "write_fares_to_vp_facebook_xml"
GOOGLE_LOGGER = BATCH_LOGGERS["fares_to_google_xml"]
PACKAGE_LOGGER = BATCH_LOGGERS["fares_to_vp_facebook_xml"]

# City names of every width a str can have, so that wide str inputs are converted in windows and
# small pieces cut characters.
CITIES = ["Oslo", "Köln", "Αθήνα", "Pa😀ris"]


def fares_of(function, count):
    """Fares for the function's feed, with what makes its batch log: destinations with and without
    an image, and for the package feed a hotel without images, which is skipped."""
    if function == PACKAGES:
        return [
            package_fare(tessaro_id=f"P{n}", destination=(CITIES[n % 4], "Land"))
            if n % 50
            else package_fare(tessaro_id=f"P{n}", images=())
            for n in range(count)
        ]
    return [
        flight_fare(
            tessaro_id=f"F{n}", origin=CITIES[n % 4], arrival="CDG" if n % 3 else "JFK", market="GB"
        )
        for n in range(count)
    ]


def google_document(converter, *fares):
    """The UTF-8 of the Google feed of the fares, made by the batch method from their array."""
    return converter.fares_to_google_xml(fares_text(*fares), *FLIGHT_SETTINGS).encode()


def batch_outcome(function, fares, feed_log, **keywords):
    """What the call gives (its result, or its OSError's message), its document and its records."""
    feed_log.records.clear()
    out = Chunks()
    try:
        result = stream(function, fares, out, **keywords)
    except OSError as error:
        assert type(error) is OSError
        result = error.args
    return result, out.document, list(feed_log.seen)


@pytest.mark.parametrize("check", [False, True], ids=["items", "checked"])
@pytest.mark.parametrize("function", STREAM_FUNCTIONS)
def test_json_lines_give_the_document_and_records_of_the_same_fares_as_an_array(
    feed_log, function, check
):
    # Enough fares for a document of several chunks.
    fares = fares_of(function, 3000)
    as_array = batch_outcome(function, fares_text(*fares), feed_log, check=check)
    as_lines = batch_outcome(
        function, fare_lines(*fares), feed_log, check=check, input_format="jsonl"
    )
    assert as_lines == as_array
    _, document, records = as_lines
    logger = BATCH_LOGGERS[STREAM_FUNCTIONS[function]]
    assert (logger, logging.INFO, "Parsed 3000 fare objects") in records
    assert len(document) > 2**20


@pytest.mark.parametrize("function", ["write_fares_to_facebook", "write_fares_to_get_blue_xml"])
def test_fares_without_city_names_fail_at_the_end_as_they_do_in_an_array(feed_log, function):
    fares = [*fares_of(function, 10), flight_fare(tessaro_id="X", arrival="JFK", destination=None)]
    as_array = batch_outcome(function, fares_text(*fares), feed_log)
    as_lines = batch_outcome(function, fare_lines(*fares), feed_log, input_format="jsonl")
    assert as_lines == as_array
    assert as_lines[0] == ("No translations available for : JFK",)


@pytest.mark.parametrize(
    "blank", ["", " ", "\t", "\r", " \t \r"], ids=["empty", "spaces", "tab", "CR", "mixed"]
)
def test_blank_lines_are_skipped_and_counted(converter, blank):
    fare = json_text(flight_fare())
    lines = [blank, fare, blank, fare + "\r", blank]
    out = Chunks()
    assert stream(GOOGLE, "\n".join(lines) + "\n", out, input_format="jsonl") == 2
    assert out.document == google_document(converter, flight_fare(), flight_fare())
    with pytest.raises(OSError) as raised:
        stream(GOOGLE, "\n".join([*lines, "{"]), input_format="jsonl")
    assert raised.value.args == ("line 6: EOF while parsing an object at line 1 column 1",)


@pytest.mark.parametrize(
    "fares",
    ["", "\n", " \n\r\n\t", "\n\n\n", b"", [], (), ["", b"\n", as_kind("", "small pieces")]],
    ids=repr,
)
def test_input_without_a_fare_makes_an_empty_feed(converter, fares):
    out = Chunks()
    assert stream(GOOGLE, fares, out, input_format="jsonl") == 0
    assert out.document == google_document(converter)


@pytest.mark.parametrize("last_line_feed", [True, False], ids=["ended", "not ended"])
@pytest.mark.parametrize("kind", INPUT_KINDS)
def test_every_kind_of_input(converter, kind, last_line_feed):
    fares = fares_of(GOOGLE, 300)
    text = "\n" + fare_lines(*fares)
    if not last_line_feed:
        text = text.removesuffix("\n")
    out = Chunks()
    assert stream(GOOGLE, as_kind(text, kind), out, input_format="jsonl") == 300
    assert out.document == google_document(converter, *fares)


def parts_of(fares, kinds):
    """The JSON Lines of `fares` cut between lines into one part per kind, as that kind of input;
    every other part lacks the line feed of its last line, and the second starts with a blank
    line."""
    texts = []
    for index in range(len(kinds)):
        text = fare_lines(*fares[index :: len(kinds)])
        if index == 1:
            text = " \n" + text
        texts.append(text if index % 2 else text.removesuffix("\n"))
    return [as_kind(text, kind) for text, kind in zip(texts, kinds, strict=True)]


@pytest.mark.parametrize("container", [list, tuple])
@pytest.mark.parametrize(
    "kinds",
    [
        ["str"],
        ["bytes", "str"],
        ["str", "bytes", "small pieces", "gzip", "mmap", "memoryview", "bytearray"],
        ["small pieces"] * 4,
    ],
    ids=["one", "two", "every kind", "readables"],
)
def test_parts_are_read_one_after_another_as_one_input(feed_log, container, kinds):
    fares = fares_of(GOOGLE, 70)
    # The fares in the order the parts hold them.
    in_order = [fare for index in range(len(kinds)) for fare in fares[index :: len(kinds)]]
    expected = batch_outcome(GOOGLE, fares_text(*in_order), feed_log)
    assert (
        batch_outcome(GOOGLE, container(parts_of(fares, kinds)), feed_log, input_format="jsonl")
        == expected
    )


def test_line_numbers_run_on_from_part_to_part():
    fare = json_text(flight_fare())
    # Lines 1 and 2, then 3 (a part that ends without a line feed), then 4 and 5.
    parts = [f"{fare}\n\n", fare.encode(), as_kind("\n{]\n" + fare, "small pieces")]
    with pytest.raises(OSError) as raised:
        stream(GOOGLE, parts, input_format="jsonl")
    assert raised.value.args == ("line 5: key must be a string at line 1 column 2",)


FLIGHT_LINE = json_text(flight_fare())
PACKAGE_LINE = json_text(package_fare())
BAD_LINES = [
    pytest.param(GOOGLE, '{"tessaroId": "F1",}', id="syntax"),
    pytest.param(GOOGLE, json_text(flight_fare(tessaro_id=7)), id="wrong type"),
    pytest.param(GOOGLE, json_text(flight_fare(price=None)), id="null where text is required"),
    pytest.param(
        GOOGLE,
        json_text({key: value for key, value in flight_fare().items() if key != "departureDate"}),
        id="missing field",
    ),
    pytest.param(GOOGLE, fares_text(flight_fare(), flight_fare()), id="whole array on a line"),
    pytest.param(GOOGLE, FLIGHT_LINE + " x", id="trailing garbage"),
    pytest.param(GOOGLE, FLIGHT_LINE + FLIGHT_LINE, id="two fares on a line"),
    pytest.param(GOOGLE, FLIGHT_LINE[:60], id="cut short"),
    pytest.param(GOOGLE, "null", id="not a fare"),
    pytest.param(GOOGLE, '"\\ud800"', id="lone surrogate escape"),
    pytest.param(PACKAGES, json_text(package_fare(rating="4.5")), id="package: wrong type"),
    pytest.param(PACKAGES, json_text(package_fare(room_count=300)), id="package: out of range"),
    pytest.param(PACKAGES, PACKAGE_LINE[:-1], id="package: cut short"),
]


@pytest.mark.parametrize("kind", ["str", "bytes", "small pieces"])
@pytest.mark.parametrize("function, line", BAD_LINES)
def test_a_line_that_cannot_be_read_fails_with_its_own_message_after_its_number(
    converter, feed_log, function, line, kind
):
    good = fare_lines(flight_fare() if function == GOOGLE else package_fare())
    text = good + " \n" + line + "\n" + good
    with pytest.raises(OSError) as alone:
        getattr(converter, "fare_to_" + STREAM_FUNCTIONS[function].removeprefix("fares_to_"))(line)
    result, document, records = batch_outcome(
        function, as_kind(text, kind), feed_log, input_format="jsonl"
    )
    message = f"line 3: {alone.value.args[0]}"
    assert result == (message,)
    logger = GOOGLE_LOGGER if function == GOOGLE else PACKAGE_LOGGER
    assert records == [
        (logger, logging.ERROR, f"Error parsing json: {message}"),
        (logger, logging.ERROR, f"Json string: {line}"),
    ]


@pytest.mark.parametrize("kind", ["bytes", "small pieces", "gzip"])
@pytest.mark.parametrize(
    "line, message",
    [
        (b'{"tessaroId": "F\xff1"}', "invalid unicode code point at line 1 column 17"),
        (b'{"x\xc3": 1}', "invalid unicode code point at line 1 column 4"),
        (b'{"tessaroId": "F1", \xff}', "key must be a string at line 1 column 21"),
        (b"\xc3\xa9", "expected value at line 1 column 1"),
    ],
    ids=["in a text", "cut short in a key", "outside strings", "a character outside strings"],
)
def test_bytes_that_are_not_utf8_in_a_line_are_its_reading_error(kind, line, message):
    text = fare_lines(flight_fare()).encode() + line + b"\n"
    with pytest.raises(OSError) as raised:
        stream(GOOGLE, as_kind(text, kind), input_format="jsonl")
    assert raised.value.args == (f"line 2: {message}",)


@pytest.mark.parametrize("value", ["JSON", "jsonlines", "", None, 1, b"jsonl"], ids=repr)
def test_an_unknown_input_format_is_a_value_error_naming_both(value):
    with pytest.raises(ValueError) as raised:
        stream(GOOGLE, "[]", input_format=value)
    assert str(raised.value) == f"argument 'input_format' must be 'json' or 'jsonl', not {value!r}"


@pytest.mark.parametrize(
    "fares, input_format, message",
    [
        (
            12,
            "jsonl",
            "'int' object cannot be converted to 'str', a bytes-like object or a binary "
            "readable, or a list or tuple of them",
        ),
        (
            ["[]", 12.5],
            "jsonl",
            "sequence item 1: 'float' object cannot be converted to 'str', a bytes-like object "
            "or a binary readable",
        ),
        (
            [["[]"]],
            "jsonl",
            "sequence item 0: 'list' object cannot be converted to 'str', a bytes-like object "
            "or a binary readable",
        ),
        (
            ["[]"],
            "json",
            "'list' object cannot be converted to 'str', a bytes-like object or a binary "
            "readable (a list or tuple of parts is read as JSON Lines only, with "
            "input_format='jsonl')",
        ),
    ],
    ids=["not an input", "a part that is not", "nested parts", "parts of an array"],
)
def test_fares_of_another_type_are_a_type_error(fares, input_format, message):
    with pytest.raises(TypeError) as raised:
        stream(GOOGLE, fares, input_format=input_format)
    assert str(raised.value) == f"argument 'fare_objects_list': {message}"


@pytest.mark.parametrize(
    "parts",
    [
        [fare_lines(flight_fare()) + "Z\ud800"],
        ["{]\n" + "\n" * 300_000 + "\ud800"],
        ["{]\n", b"", "\u00e9\ud800"],
    ],
    ids=["in the first window", "beyond the window of the line", "in a later part"],
)
def test_a_str_holding_a_lone_surrogate_fails_its_conversion_before_any_line_error(parts):
    with pytest.raises(UnicodeEncodeError):
        stream(GOOGLE, parts, input_format="jsonl")
