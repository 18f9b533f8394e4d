"""The platform rules of every feed, judged while the feed is made and again on the document it
made: each rule broken and kept at its boundaries for every feed, the counts and examples of the
report, and both paths agreeing on the documents the contract writes, malformed ones included."""

import pytest

from fares import ABSENT, location, place
from feed_checks import FEEDS, FLIGHT_FEEDS, PACKAGE_FEEDS, clean_fare, made_and_checked

# Per feed, the element that holds each of the fare's or the settings' texts.
ELEMENTS = {
    "facebook": {
        "id": "id",
        "departure": "origin_airport",
        "arrival": "destination_airport",
        "origin": "origin_city",
        "price": "price",
        "currency": "price",
        "link": "url",
        "image": "image/url",
    },
    "google": {
        "id": "id",
        "departure": "origin_airport",
        "arrival": "destination_airport",
        "origin": "origin_city",
        "price": "price",
        "currency": "price",
        "link": "url",
        "image": "image",
    },
    "criteo": {
        "id": "g:id",
        "departure": "origin_airport",
        "arrival": "destination_airport",
        "origin": "origin_city",
        "price": "g:price",
        "currency": "g:price",
        "link": "g:link",
        "image": "g:image_link",
    },
    "get-blue": {
        "id": "ID",
        "departure": "CUSTOM_LABEL_2",
        "arrival": "CUSTOM_LABEL_3",
        "origin": "CUSTOM_LABEL_0",
        "price": "PRICE",
        "currency": "CURRENCY",
        "link": "LINK",
        "image": "IMAGE_LINK",
    },
    "vp-facebook": {
        "id": "g:product_id",
        "departure": "g:origin_airport",
        "arrival": "g:destination_airport",
        "origin": "g:origin_city_name",
        "price": "g:price",
        "currency": "g:currency_code",
        "link": "g:url",
        "image": "g:image",
    },
}
# Where each feed's price text shows a price of 99.90 and the currency EUR.
COMBINED_PRICE = {"facebook", "google", "criteo"}
LINK_LIMIT = {"facebook": 2084, "google": 2084, "criteo": 1024, "get-blue": 2084}


def price_text(feed, price, currency):
    return f"{price} {currency}" if feed in COMBINED_PRICE else price


def fare_with(feed, what, text):
    """The clean fare of `feed` with the fare text `what` set to `text`."""
    builder_names = {"id": "tessaro_id", "departure": "departure", "arrival": "arrival"}
    if what == "origin":
        if feed in PACKAGE_FEEDS:
            return clean_fare(feed, origin=(text, "United Kingdom"))
        return clean_fare(feed, origin=place(text))
    if what in ("price", "currency"):
        return clean_fare(feed, **{what: text})
    return clean_fare(feed, **{builder_names[what]: text})


def settings_with(feed, what, text):
    """(fare overrides, settings) that put `text` into the feed's link or image."""
    if feed in PACKAGE_FEEDS:
        if what == "link":
            return {"redirect_url": text}, {}
        destination = location("Palma", "Spain")
        destination["city"]["image"] = text
        return {"destination": destination}, {}
    if what == "link":
        return {}, {"landing_page": text}
    return {}, {"default_image_url": text}


def report_of(feed, what, text):
    """The report of one item whose `what` (a fare text, or "link" or "image") is `text`."""
    if what in ("link", "image"):
        overrides, settings = settings_with(feed, what, text)
        return made_and_checked(feed, [clean_fare(feed, **overrides)], **settings)
    return made_and_checked(feed, [fare_with(feed, what, text)])


def only_example(report, rule):
    """The single rule the report holds, with its one example."""
    assert list(report.rules) == [rule], report.rules
    (example,) = report.rules[rule]["examples"]
    assert report.rules[rule]["count"] == 1
    return example


# (what, text, rule): the text put into the feed's element for `what` breaks `rule` and only it.
# The Facebook city names are left out of the markup rows: the contract escapes their "&".
BROKEN = [
    ("link", "https://t.example/x?a=1&b=2", "xml-markup"),
    ("link", "https://t.example/x?a=1&amp", "xml-markup"),
    ("link", "https://t.example/x?a=&#1;", "xml-markup"),
    ("link", "https://t.example/x?a=&#xD800;", "xml-markup"),
    ("link", "https://t.example/x?a=&nbsp;", "xml-markup"),
    ("id", "F<1>", "xml-markup"),
    ("id", "F]]>1", "xml-markup"),
    ("origin", "Lon\x01don", "xml-char"),
    ("id", "F\x1f1", "xml-char"),
    ("id", "F\ufffe1", "xml-char"),
    ("id", "F\uffff1", "xml-char"),
    ("departure", "lhr", "airport-code"),
    ("departure", "LH", "airport-code"),
    ("arrival", "CDGX", "airport-code"),
    ("arrival", "C1G", "airport-code"),
    ("arrival", "ÇDG", "airport-code"),
    ("price", "99,90", "price"),
    ("price", "1,099.90", "price"),
    ("price", "99.", "price"),
    ("price", ".99", "price"),
    ("price", "99.901", "price"),
    ("price", "-99", "price"),
    ("price", "+99", "price"),
    ("price", "٩٩", "price"),
    ("currency", "EURO", "currency"),
    ("currency", "eur", "currency"),
    ("currency", "ABC", "currency"),
    ("link", "ftp://t.example/x", "url"),
    ("link", "/relative/link", "url"),
    ("link", "https://", "url"),
    ("link", "https:///path", "url"),
    ("link", "https://user@:80/path", "url"),
    ("link", "travel.example.com/x", "url"),
    ("link", "https://t.example/a b", "url"),
    ("link", "https://t.example/a\u00a0b", "url"),
    ("link", "https://t.example/a\u0085b", "url"),
    ("image", "images/default.jpg", "url"),
    ("image", "https://img.example/a\tb.jpg", "url"),
    ("id", "", "empty"),
    ("departure", "", "empty"),
    ("arrival", "", "empty"),
    ("price", "", "empty"),
    ("currency", "", "empty"),
    ("link", "", "empty"),
    ("image", "", "empty"),
]


@pytest.mark.parametrize("feed", FEEDS)
@pytest.mark.parametrize(("what", "text", "rule"), BROKEN)
def test_a_broken_rule_is_reported_with_its_item_and_element(feed, what, text, rule):
    if feed == "facebook" and what == "origin" and rule == "xml-markup":
        pytest.skip("the contract escapes a Facebook city's ampersand")
    report = report_of(feed, what, text)
    example = only_example(report, rule)
    field, value = element_of(feed, what, text)
    expected_id = text if what == "id" else ("P1" if feed in PACKAGE_FEEDS else "F1")
    assert example == {"item": 0, "id": expected_id, "field": field, "value": value}
    assert report.items == 1
    assert (report.errors, report.warnings) == (1, 0)


def element_of(feed, what, text):
    """The first element, in item order, whose text holds `text` put in as `what`, and that
    element's whole text."""
    if what in ("price", "currency") and feed in COMBINED_PRICE:
        price, currency = ("99.90", "EUR")
        return ELEMENTS[feed][what], f"{text} {currency}" if what == "price" else f"{price} {text}"
    if what == "origin" and feed == "criteo":
        return "g:title", f"{text} - Paris"  # the title joins both cities
    if what == "origin" and feed == "get-blue":
        return "DESCRIPTION", f"Paris - {text}"  # so does the description
    return ELEMENTS[feed][what], text


# (what, text): texts at the rules' boundaries that break nothing.
KEPT = [
    ("link", "https://t.example/x?a=1&amp;b=2"),
    ("link", "https://t.example/x?a=&#38;&#x26;&lt;&gt;&quot;&apos;"),
    ("link", "http://t.example"),
    ("link", "HTTPS://T.EXAMPLE/X"),
    ("link", "https://user:pw@t.example:8080/x?q=1#top"),
    ("link", "https://[2001:db8::1]:443/x"),
    ("link", "https://t.example/{{unknown}}/ünïcode"),
    ("id", "F'1\"x>y"),
    ("id", "F]]1 ]>"),
    ("origin", "Lon\tdon\n\r"),
    ("origin", "Zürich 😀"),
    ("price", "0"),
    ("price", "100"),
    ("price", "99.9"),
    ("price", "0.99"),
    ("currency", "USD"),
    ("currency", "XXX"),
    ("departure", "ZZZ"),
]


@pytest.mark.parametrize("feed", FEEDS)
@pytest.mark.parametrize(("what", "text"), KEPT)
def test_texts_at_the_boundaries_break_nothing(feed, what, text):
    report = report_of(feed, what, text)
    assert report.rules == {}
    assert (report.items, report.errors, report.warnings) == (1, 0, 0)


@pytest.mark.parametrize("feed", [*FLIGHT_FEEDS, *PACKAGE_FEEDS])
def test_links_are_judged_by_the_length_a_parser_reads_back(feed):
    limit = LINK_LIMIT.get(feed, 2084)
    base = "https://t.example/"
    longest = base + "a" * (limit - len(base))
    assert report_of(feed, "link", longest).rules == {}
    # A reference is one character to the parser, so escaping never makes a link too long.
    assert report_of(feed, "link", longest[:-5] + "&amp;").rules == {}
    too_long = longest + "a"
    example = only_example(report_of(feed, "link", too_long), "url")
    assert example["value"] == too_long[:200]


def test_criteo_takes_shorter_links_than_the_other_feeds():
    link = "https://t.example/" + "a" * 1100
    assert list(report_of("criteo", "link", link).rules) == ["url"]
    assert report_of("google", "link", link).rules == {}


@pytest.mark.parametrize("feed", ["facebook", "google"])
@pytest.mark.parametrize(
    ("departure_date", "return_date", "field"),
    [
        ("2024-02-30", ABSENT, "departure_date"),
        ("2023-02-29", ABSENT, "departure_date"),
        ("2024-13-01", ABSENT, "departure_date"),
        ("2024-5-1", ABSENT, "departure_date"),
        ("01.05.2024", ABSENT, "departure_date"),
        ("2024-05-01", "2024-04-30", "return_date"),
        ("2024-05-01", "2024-05-01T10:00", "return_date"),
        ("bad", "also bad", "departure_date"),
    ],
)
def test_dates_are_a_warning(feed, departure_date, return_date, field):
    fare = clean_fare(feed, departure_date=departure_date, return_date=return_date)
    report = made_and_checked(feed, [fare])
    example = only_example(report, "date")
    assert example["field"] == field
    assert report.rules["date"]["severity"] == "warning"
    assert (report.errors, report.warnings) == (0, 1)


@pytest.mark.parametrize("feed", ["facebook", "google"])
@pytest.mark.parametrize(
    ("departure_date", "return_date"),
    [("2024-02-29", ABSENT), ("2000-02-29", "2000-02-29"), ("2024-05-01", None), ("", "")],
)
def test_valid_or_empty_dates_break_nothing(feed, departure_date, return_date):
    fare = clean_fare(feed, departure_date=departure_date, return_date=return_date)
    assert made_and_checked(feed, [fare]).rules == {}


@pytest.mark.parametrize("feed", ["criteo", "get-blue", "vp-facebook"])
def test_feeds_without_dates_do_not_judge_them(feed):
    fare = clean_fare(feed, departure_date="not a date")
    assert made_and_checked(feed, [fare]).rules == {}


@pytest.mark.parametrize("feed", FEEDS)
def test_a_duplicate_id_is_reported_at_the_later_item(feed):
    fares = [clean_fare(feed, tessaro_id=name) for name in ("A", "B", "A", "A", "b")]
    report = made_and_checked(feed, fares)
    examples = report.rules["duplicate-id"]["examples"]
    assert report.rules["duplicate-id"]["count"] == 2
    assert [(example["item"], example["id"]) for example in examples] == [(2, "A"), (3, "A")]


@pytest.mark.parametrize("feed", FEEDS)
def test_duplicate_ids_are_found_among_thousands(feed):
    # Enough ids to make the set grow several times, of lengths around its eight-byte words,
    # with near twins that differ in their last byte only.
    ids = [f"ID-{n:0{n % 13}d}" for n in range(3000)]
    repeated = [ids[7], ids[1500], ids[2999], ids[0]]
    fares = [clean_fare(feed, tessaro_id=name) for name in ids + repeated + [ids[5] + "x"]]
    report = made_and_checked(feed, fares)
    examples = report.rules["duplicate-id"]["examples"]
    assert report.rules["duplicate-id"]["count"] == len(repeated)
    assert [(example["item"], example["id"]) for example in examples] == [
        (3000 + at, name) for at, name in enumerate(repeated)
    ]


@pytest.mark.parametrize("feed", FLIGHT_FEEDS)
def test_the_envelope_counts_once_for_the_title_and_once_for_the_link(feed):
    report = made_and_checked(
        feed,
        [clean_fare(feed, tessaro_id="A&B")],
        feed_title="Fish & Chips \x02",
        domain='https://t.example/feed.xml?a="1"&b=2',
    )
    markup = report.rules["xml-markup"]
    assert markup["count"] == 3
    assert [(e["item"], e["id"], e["field"]) for e in markup["examples"]] == [
        (None, None, "title"),
        (None, None, "link"),
        (0, "A&B", ELEMENTS[feed]["id"]),
    ]
    assert report.rules["xml-char"]["examples"] == [
        {"item": None, "id": None, "field": "title", "value": "Fish & Chips \x02"}
    ]
    assert report.errors == 4


def test_a_double_quote_breaks_only_the_self_link():
    report = made_and_checked("google", [clean_fare("google")], feed_title='"Best" offers')
    assert report.rules == {}
    report = made_and_checked("google", [clean_fare("google")], domain='https://t.example/"x"')
    assert only_example(report, "xml-markup")["field"] == "link"


def test_an_item_counts_once_per_rule_with_its_first_element_as_example():
    fare = clean_fare("google", departure="l<r", arrival="c&g", tessaro_id="F<1")
    report = made_and_checked("google", [fare])
    assert report.rules["xml-markup"]["count"] == 1
    assert report.rules["xml-markup"]["examples"] == [
        {"item": 0, "id": "F<1", "field": "origin_airport", "value": "l<r"}
    ]
    assert report.rules["airport-code"]["count"] == 1
    assert report.errors == 2


@pytest.mark.parametrize("feed", ["google", "vp-facebook"])
def test_many_broken_items_give_twenty_examples_in_document_order(feed):
    fares = [clean_fare(feed, tessaro_id=f"X{number}", departure="x") for number in range(45)]
    fares.insert(7, clean_fare(feed, tessaro_id="clean"))
    report = made_and_checked(feed, fares)
    rule = report.rules["airport-code"]
    assert rule["count"] == 45
    assert [example["id"] for example in rule["examples"]] == [f"X{n}" for n in range(20)]
    assert [example["item"] for example in rule["examples"]] == [*range(7), *range(8, 21)]
    assert report.items == 46


def test_example_values_are_cut_to_200_characters():
    city = "Ü" * 150 + "<" + "é" * 150
    example = only_example(report_of("google", "origin", city), "xml-markup")
    assert example["value"] == city[:200]


def test_items_left_out_by_the_batch_are_not_in_the_report():
    fares = [clean_fare("vp-facebook", tessaro_id="P0", images=()), clean_fare("vp-facebook")]
    report = made_and_checked("vp-facebook", fares)
    assert (report.items, report.rules) == (1, {})


# The first element of each feed's item that a bare "&" in the link or in the origin city breaks.
FIRST_BROKEN_BY_AMPERSANDS = {
    "facebook": "url",  # the contract escapes the city's ampersand
    "google": "origin_city",
    "criteo": "g:title",  # the title joins both cities
    "get-blue": "DESCRIPTION",  # so does the description
    "vp-facebook": "g:origin_city_name",
}


@pytest.mark.parametrize("feed", FEEDS)
def test_a_link_with_two_query_parameters_breaks_every_item(feed):
    if feed in PACKAGE_FEEDS:
        link = {"redirect_url": "https://q.example/?a=1&b=2"}
        fares = [
            clean_fare(feed, tessaro_id=f"P{n}", origin=("Tom & Jerry", "UK"), **link)
            for n in range(3)
        ]
        settings = {}
    else:
        fares = [
            clean_fare(feed, tessaro_id=f"F{n}", origin=place("Tom & Jerry")) for n in range(3)
        ]
        settings = {"landing_page": "https://t.example/?utm_source=feed&utm_content=x"}
    report = made_and_checked(feed, fares, **settings)
    markup = report.rules["xml-markup"]
    assert markup["count"] == 3
    assert {example["field"] for example in markup["examples"]} == {
        FIRST_BROKEN_BY_AMPERSANDS[feed]
    }
