"""Batches over fare lists of every str width, and documents of every width.

A fare list whose characters are not all ASCII is converted to UTF-8 a window of a few hundred
kilobytes at a time as it is read, and the document is written straight into the str that is
returned, in the width its texts suggest, widened when a wider character comes and narrowed at the
end when none came. The batch with empty settings gives each fare's single-fare item unchanged, so
the single-fare method (which converts its whole text at once) is the oracle for every width,
window and position.
"""

import json
import logging
import sys

import pytest

from envelopes import google_document, vp_document
from fares import flight_fare, package_fare, with_elements

# One character of each width a str can have, of each length in UTF-8, and one of the upper half
# of the two-byte width, which signed 16-bit arithmetic would take for negative.
WIDE = {
    "ascii": "a",
    "latin-1": "é",
    "two bytes": "Ā",
    "three bytes": "中",
    "upper half": "한",
    "astral": "😀",
}

# Enough fares for several windows of the fare list and several chunks of the document.
MANY = 3000


def canonical(text):
    """Whether a str is stored in the narrowest width that holds its widest character: CPython
    assumes it everywhere, and a str of the wrong width compares unequal to its equal."""
    rebuilt = text.encode("utf-8").decode("utf-8")
    return sys.getsizeof(text) == sys.getsizeof(rebuilt) and text.isascii() == rebuilt.isascii()


def fares_with(count, city_of, skipped_of=lambda index: "x"):
    fares = []
    for index in range(count):
        fare = flight_fare(tessaro_id=f"F{index}", origin=city_of(index), destination="Paris")
        fare["unread"] = {"note": skipped_of(index)}  # a key no feed reads
        fares.append(fare)
    return fares


def google_batch_and_its_items(converter, fares, ensure_ascii):
    """The Google batch with empty settings, and what its fares' single-fare items make of it."""
    items = [
        converter.fare_to_google_xml(json.dumps(fare, ensure_ascii=ensure_ascii)) for fare in fares
    ]
    document = converter.fares_to_google_xml(
        json.dumps(fares, ensure_ascii=ensure_ascii), "T", "D", {}, "", ""
    )
    return document, google_document("".join(items))


PLACEMENTS = {
    "every fare": lambda wide: (lambda index: f"Köln {wide} {index}", lambda index: "x"),
    "first fare only": lambda wide: (lambda index: wide if index == 0 else "Oslo", lambda i: "x"),
    "last fare only": lambda wide: (
        lambda index: wide if index == MANY - 1 else "Oslo",
        lambda i: "x",
    ),
    "skipped values only": lambda wide: (lambda index: "Oslo", lambda index: wide * 3),
}


@pytest.mark.parametrize("ensure_ascii", [False, True], ids=["characters", "escapes"])
@pytest.mark.parametrize("placement", PLACEMENTS)
@pytest.mark.parametrize("width", WIDE)
def test_batch_gives_each_fares_item_in_the_narrowest_width(
    converter, width, placement, ensure_ascii
):
    city_of, skipped_of = PLACEMENTS[placement](WIDE[width])
    fares = fares_with(MANY, city_of, skipped_of)
    document, expected = google_batch_and_its_items(converter, fares, ensure_ascii)
    assert document == expected
    assert canonical(document)


@pytest.mark.parametrize("width", WIDE)
def test_single_fare_item_takes_the_width_of_its_widest_character_wherever_it_stands(
    converter, width
):
    # The id is the item's last text: one character longer each time, it moves its last character
    # across every place of the blocks in which the item is scanned for its width, and through
    # the bytes after the last whole block.
    wide = WIDE[width]
    for length in range(1, 130):
        fare = flight_fare(tessaro_id="F" * length + wide)
        item = converter.fare_to_google_xml(json.dumps(fare, ensure_ascii=False))
        assert f"<id>{'F' * length}{wide}</id>" in item and canonical(item), f"id of {length}"


@pytest.mark.parametrize("width", WIDE)
def test_settings_alone_set_the_width(converter, width):
    wide = WIDE[width]
    fares = fares_with(MANY, lambda index: "Oslo")
    fares[-1]["outboundFlight"]["arrivalAirportIataCode"] = "ZZZ"
    text = json.dumps(fares)
    items = [converter.fare_to_google_xml(json.dumps(fare)) for fare in fares]
    title = f"Offers {wide}"

    def completed(item, image):
        return with_elements(item, {"image": image, "url": f"/{wide}"})

    expected_items = [completed(item, "default") for item in items[:-1]]
    expected_items.append(completed(items[-1], f"https://img/{wide}"))
    expected = google_document("".join(expected_items), title=title)

    document = converter.fares_to_google_xml(
        text, title, "D", {"ZZZ": f"https://img/{wide}"}, "default", f"/{wide}"
    )
    assert document == expected
    assert canonical(document)
    # A wide image that only the last fare uses.
    document = converter.fares_to_google_xml(text, "T", "D", {"ZZZ": wide}, "", "")
    assert document.endswith(with_elements(items[-1], {"image": wide}) + "</listings>")
    assert canonical(document)


@pytest.mark.parametrize("width", WIDE)
def test_package_batch_gives_each_fares_item(converter, width):
    wide = WIDE[width]
    fares = [
        package_fare(tessaro_id=f"P{index}", hotel_name=f"Hotel {wide} {index}")
        for index in range(MANY // 2)
    ]
    items = [
        converter.fare_to_vp_facebook_xml(json.dumps(fare, ensure_ascii=False)) for fare in fares
    ]
    document = converter.fares_to_vp_facebook_xml(json.dumps(fares, ensure_ascii=False), "T", "D")
    assert document == vp_document("\n".join(items))
    assert canonical(document)


@pytest.mark.parametrize("width", ["latin-1", "two bytes", "astral"])
@pytest.mark.parametrize(
    "layout",
    [
        "a fare larger than a window",
        "a skipped value larger than a window",
        "blanks before the list",
        "blanks after the list",
    ],
)
def test_texts_larger_than_a_window(converter, width, layout):
    wide = WIDE[width]
    long_text = wide * 400_000
    fares = fares_with(5, lambda index: f"Köln {wide}")
    if layout == "a fare larger than a window":
        fares[2]["outboundFlight"]["origin"]["city"]["name"] = long_text
    elif layout == "a skipped value larger than a window":
        fares[2]["unread"] = {"note": long_text}
    text = json.dumps(fares, ensure_ascii=False)
    if layout == "blanks before the list":
        text = " " * 600_000 + text
    elif layout == "blanks after the list":
        text = text + "\n" * 600_000
    items = [converter.fare_to_google_xml(json.dumps(fare, ensure_ascii=False)) for fare in fares]
    document = converter.fares_to_google_xml(text, "T", "D", {}, "", "")
    assert document == google_document("".join(items))
    assert canonical(document)


@pytest.mark.parametrize("width", ["two bytes", "astral"])
def test_a_document_of_tens_of_megabytes_widened_by_its_last_fare(converter, width):
    # Widening copies all that was written, here tens of megabytes, into storage of the new width.
    fares = fares_with(MANY, lambda index: "Oslo")
    last = flight_fare(tessaro_id="LAST", origin=WIDE[width])
    repeats = 40
    block = json.dumps(fares)[1:-1]
    text = "[" + ",".join([block] * repeats + [json.dumps(last, ensure_ascii=False)]) + "]"
    items = "".join(converter.fare_to_google_xml(json.dumps(fare)) for fare in fares)
    last_item = converter.fare_to_google_xml(json.dumps(last, ensure_ascii=False))
    document = converter.fares_to_google_xml(text, "T", "D", {}, "", "")
    assert len(document) > 20 * 2**20  # far beyond a window of the input or a chunk of the output
    assert document == google_document(items * repeats + last_item)
    assert canonical(document)


def reading_error_cases():
    """Every colon of a region of a long non-ASCII fare list turned into a semicolon, around the
    end of the first window, further on, and in the last fare, one case each."""
    fares = fares_with(MANY, lambda index: f"Αθήνα {index}")
    text = json.dumps(fares, ensure_ascii=False, indent=1)
    data = text.encode("utf-8")
    regions = [(250_000, 270_000), (600_000, 610_000), (len(data) - 600, len(data))]
    cases = []
    for start, end in regions:
        position = text.index(":", len(data[:start].decode("utf-8", "ignore")))
        while len(text[:position].encode("utf-8")) < end and position >= 0:
            cases.append(position)
            position = text.find(":", position + 1)
    return text, cases


READING_ERROR_TEXT, READING_ERROR_POSITIONS = reading_error_cases()


@pytest.mark.parametrize("position", READING_ERROR_POSITIONS)
def test_reading_error_positions_count_utf8_bytes_of_the_whole_text(converter, position):
    text = READING_ERROR_TEXT[:position] + ";" + READING_ERROR_TEXT[position + 1 :]
    line_start = text.rfind("\n", 0, position) + 1
    line = text.count("\n", 0, position) + 1
    column = len(text[line_start:position].encode("utf-8")) + 1
    with pytest.raises(OSError) as raised:
        converter.fares_to_google_xml(text, "T", "D", {}, "", "")
    assert raised.value.args == (f"expected `:` at line {line} column {column}",)


@pytest.fixture
def no_records(log_capture):
    """Fails the test when the module logs anything."""
    records = log_capture()
    yield
    assert records.seen == []


@pytest.mark.parametrize(
    "where",
    ["in the first fare", "beyond the first window", "after a reading error", "last"],
)
def test_lone_surrogate_anywhere_in_the_fare_list_fails_its_conversion(
    converter, no_records, where
):
    fares = fares_with(MANY, lambda index: f"Köln {index}")
    text = json.dumps(fares, ensure_ascii=False)
    surrogate = "\ud800"
    if where == "in the first fare":
        text = text.replace("Köln 0", "Köln " + surrogate, 1)
    elif where == "beyond the first window":
        text = text.replace(f'Köln {MANY // 2}"', f'Köln {surrogate}"', 1)
    elif where == "after a reading error":
        text = text.replace('"tessaroId":', '"tessaroId";', 1).replace(
            f"Köln {MANY - 1}", surrogate
        )
    else:
        text = text + surrogate
    with pytest.raises(UnicodeEncodeError):
        converter.fares_to_google_xml(text, "T", "D", {}, "", "")


def test_lone_surrogate_in_the_fare_list_wins_over_a_later_argument(converter, no_records):
    text = json.dumps(fares_with(MANY, lambda index: f"Köln {index}"), ensure_ascii=False)
    text = text[:-2] + "\ud800" + text[-2:]
    with pytest.raises(UnicodeEncodeError):
        converter.fares_to_google_xml(text, 7, "D", {}, "", "")
    with pytest.raises(TypeError, match="argument 'feed_title'"):
        converter.fares_to_google_xml(text.replace("\ud800", ""), 7, "D", {}, "", "")


def test_reading_error_far_into_a_wide_fare_list_logs_the_whole_text(converter, feed_log):
    fares = fares_with(MANY, lambda index: f"Köln {index}")
    text = json.dumps(fares, ensure_ascii=False)
    broken = text[:-1] + ",]"
    with pytest.raises(OSError, match="^trailing comma at line 1 column "):
        converter.fares_to_google_xml(broken, "T", "D", {}, "", "")
    assert feed_log.seen[-1] == (
        "vesk_fares_to_xml.converter_google",
        logging.ERROR,
        "Json string: " + broken,
    )
