"""Escaping on request: every feed's escaped document parses with a real XML parser and gives back
the texts of the fares and settings, is the default document byte for byte when no text holds a
markup character, and leaves out what no escaping can make acceptable."""

import logging
import re
import xml.etree.ElementTree as ElementTree

import pytest

from fares import location, place
from feed_checks import FEEDS, PACKAGE_FEEDS, clean_fare, make

# Markup characters, references already in a text, and the line ends and blanks that a parser
# would otherwise normalise.
MARKUP = "Fish & Chips <Ltd> \"q\" 'a' ]]> &amp; &#38; a\r\nb\rc\td\ne"
GOOGLE_NS = "{http://base.google.com/ns/1.0}"

# Per feed: the item element, and (element, fare text) pairs that the texts below reach.
ITEM = {
    "facebook": "listing",
    "google": "listing",
    "criteo": "item",
    "get-blue": "row",
    "vp-facebook": "item",
}


def fares_full_of_markup(feed, count=2):
    texts = [f"{MARKUP} {number}" for number in range(count)]
    if feed in PACKAGE_FEEDS:
        fares = []
        for number, text in enumerate(texts):
            destination = location(f"Palma {text}", "Spain")
            destination["city"]["image"] = f"https://img.example/{text}.jpg"
            fares.append(
                clean_fare(
                    feed,
                    tessaro_id=f"P{number} {text}",
                    hotel_name=text,
                    origin=(f"Munich {text}", "Germany"),
                    destination=destination,
                    redirect_url=f"https://q.example/?a={number}&b={text}",
                )
            )
        return fares
    return [
        clean_fare(
            feed,
            tessaro_id=f"F{number} {text}",
            origin=place(f"London {text}"),
            destination=place(f"Paris {text}"),
            price=f"9{number} <",
        )
        for number, text in enumerate(texts)
    ]


def texts_by_element(document, feed):
    """The parsed document: the title, the self link, and each item's element texts by name."""
    root = ElementTree.fromstring(document)
    channel = root.find("channel")
    envelope = channel if channel is not None else root
    title = envelope.find("title").text or ""
    link = envelope.find("link").attrib["href"]
    items = []
    for item in envelope.findall(ITEM[feed]):
        texts = {}
        for element in item:
            name = element.tag.replace(GOOGLE_NS, "g:")
            if len(element):  # the Facebook image holds its link in a url element
                texts[name] = element[0].text or ""
            else:
                texts[name] = element.text or ""
        items.append(texts)
    return title, link, items


SETTINGS = {
    "feed_title": f"Offers {MARKUP}",
    "domain": f"https://t.example/feed.xml?{MARKUP}",
}
FLIGHT_SETTINGS = {
    "default_image_url": "https://img.example/default.jpg?a=1&b=2",
    "landing_page": 'https://t.example/{{origin_iata}}?c=<{{destination_iata}}>&d="1"',
    "image_mapping": {"CDG": "https://img.example/paris.jpg?w=1&h=2"},
}


@pytest.mark.parametrize("feed", FEEDS)
def test_an_escaped_document_parses_and_gives_back_every_text(feed):
    fares = fares_full_of_markup(feed)
    settings = SETTINGS if feed in PACKAGE_FEEDS else {**SETTINGS, **FLIGHT_SETTINGS}
    document, report = make(feed, fares, escape=True, **settings)
    title, link, items = texts_by_element(document, feed)
    assert (title, link) == (SETTINGS["feed_title"], SETTINGS["domain"])
    assert len(items) == 2
    # What the default document would hold, read as it was written: the escaped document gives
    # back exactly those texts.
    default, _ = make(feed, fares, **settings)
    raw_items = default.decode().split(f"<{ITEM[feed]}>")[1:]
    for texts, raw in zip(items, raw_items, strict=True):
        for name, text in texts.items():
            # The Facebook image's own url element comes before the item's url element.
            last = feed == "facebook" and name == "url"
            start = raw.rsplit(f"<{name}>", 1)[1] if last else raw.split(f"<{name}>", 1)[1]
            written = start.split(f"</{name}>", 1)[0]
            if name == "image" and feed == "facebook":
                written = written.removeprefix("<url>").removesuffix("</url>")
            if feed == "facebook" and name.endswith("city"):
                written = written.replace("&amp;", "&")  # the contract's own escaping
            assert text == written, name
    assert "xml-markup" not in report.rules


@pytest.mark.parametrize("feed", FEEDS)
def test_without_markup_characters_escaping_changes_no_byte(feed):
    fares = [clean_fare(feed, tessaro_id=f"Zürich 😀 {n}") for n in range(3)]
    if feed == "facebook":
        fares.append(clean_fare(feed, tessaro_id="amp", origin=place("Tom & Jerry")))
    settings = {"feed_title": "Offers 'today'", "domain": "https://t.example/feed.xml"}
    escaped, _ = make(feed, fares, escape=True, check=False, **settings)
    default, _ = make(feed, fares, check=False, **settings)
    assert escaped == default


def test_the_facebook_city_ampersand_is_escaped_once():
    fare = clean_fare("facebook", origin=place("Tom & Jerry &amp; co"))
    document, _ = make("facebook", [fare], escape=True)
    assert b"<origin_city>Tom &amp; Jerry &amp;amp; co</origin_city>" in document
    _, _, items = texts_by_element(document, "facebook")
    assert items[0]["origin_city"] == "Tom & Jerry &amp; co"


@pytest.mark.parametrize("feed", FEEDS)
def test_an_item_with_a_forbidden_character_is_left_out_logged_and_counted(feed, feed_log):
    fares = [
        clean_fare(feed, tessaro_id="A"),
        clean_fare(feed, tessaro_id="B\x01"),
        clean_fare(feed, tessaro_id="C"),
    ]
    document, report = make(feed, fares, escape=True)
    _, _, items = texts_by_element(document, feed)
    id_element = {"facebook": "id", "google": "id", "criteo": "g:id", "get-blue": "ID"}.get(
        feed, "g:product_id"
    )
    assert [item[id_element] for item in items] == ["A", "C"]
    assert report.items == 2
    assert report.rules == {
        "xml-char": {
            "severity": "error",
            "count": 1,
            "examples": [{"item": 1, "id": "B\x01", "field": id_element, "value": "B\x01"}],
        }
    }
    errors = [message for _, level, message in feed_log.seen if level == logging.ERROR]
    assert errors == [
        f"Item `B\x01` left out: its {id_element} holds U+0001, which XML 1.0 does not allow"
    ]


@pytest.mark.parametrize("feed", FEEDS)
@pytest.mark.parametrize(
    ("setting", "text", "named"),
    [
        ("feed_title", "Offers \x0b", "title holds U+000B"),
        ("domain", "https://t.example/\uffff", "self link (domain) holds U+FFFF"),
    ],
)
def test_a_setting_with_a_forbidden_character_cannot_be_escaped(feed, setting, text, named):
    with pytest.raises(ValueError, match=re.escape(named)) as raised:
        make(feed, [clean_fare(feed)], escape=True, **{setting: text})
    assert "XML 1.0" in str(raised.value)
