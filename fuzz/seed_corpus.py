"""Writes the seed corpus of every fuzz target: the inputs of the reading cases
(tests/data/reading-cases/cases.jsonl) and the bundled example fares, small documents of each
feed's shape for the document check, and the inputs that once broke a property
(fuzz/regressions/<target>/), so that every replay keeps them.

    python3 fuzz/seed_corpus.py OUT_DIR

OUT_DIR/<target>/ receives one file per seed. The batch targets' seeds start with the byte that
chooses the feed: 0 to 3 for the four flight feeds, 4 for the vacation-package feed. The JSON
Lines target's seeds are the single fares of the reading cases, five to an input with blank lines
among them, and the example fares one a line.
"""

import hashlib
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CASES_FILE = ROOT / "tests" / "data" / "reading-cases" / "cases.jsonl"
EXAMPLES = ROOT / "examples"

REGRESSIONS = ROOT / "fuzz" / "regressions"

FLIGHT_FEED_BYTES = (0, 1, 2, 3)
PACKAGE_FEED_BYTE = 4
# The windowed reads' first byte: windows of 8, 40 and 263 bytes.
WINDOW_BYTES = (0, 32, 255)
# The escaping target's second byte: plain settings, settings with markup, a title holding a
# character XML forbids, a self link ending in a line feed (fuzz/settings_cases.hpp).
SETTINGS_BYTES = (0, 1, 2, 3)
# The check agreement's second byte: escaping (bit 0) and the settings (the other bits), taken in
# turn by the reading cases and all by the examples; then the sizes of the pieces.
AGREEMENT_FLAGS = tuple(settings << 1 | escape for settings in SETTINGS_BYTES for escape in (0, 1))
PIECE_SIZES = ((7, 200), (0, 31), (255, 2))

# Documents for the document check: per feed byte, the envelope's head (with the title and the
# self link in place of {title} and {link}), the text between two items and the tail, the item's
# element and its elements with a text for each. Starting points for the fuzzer only: the shapes
# themselves are the writers' (xml/document_check.hpp).
LISTING = (
    "listing",
    [
        ("origin_airport", "LHR"),
        ("destination_airport", "JFK"),
        ("origin_city", "London"),
        ("destination_city", "New York"),
        ("price", "289.00 GBP"),
        ("image", "{image}"),
        ("url", "https://travel.example/gb/lhr-jfk"),
        ("description", ""),
        ("departure_date", "2026-05-01"),
        ("return_date", "2026-05-09"),
        ("priority", "0"),
        ("id", "LHR-JFK-20260501"),
    ],
)
DOCUMENT_SHAPES = {
    0: (
        '<?xml version="1.0" encoding="UTF-8"?>\n<listings>\n<title>{title}</title>\n'
        '<link rel="self" href="{link}"/>\n',
        "\n",
        "\n</listings>",
        LISTING,
        "<url>https://img.example/new-york.jpg</url>",
    ),
    1: (
        '<?xml version="1.0" encoding="UTF-8"?><listings><title>{title}</title>'
        '<link rel="self" href="{link}"/>',
        "",
        "</listings>",
        LISTING,
        "https://img.example/new-york.jpg",
    ),
    2: (
        '<rss xmlns:g="http://base.google.com/ns/1.0" version="2.0"><channel>'
        '<title>{title}</title><link rel="self" href="{link}"/>',
        "",
        "</channel></rss>",
        (
            "item",
            [
                ("g:id", "LHR-JFK-20260501"),
                ("g:title", "London - New York"),
                ("g:description", ""),
                ("g:link", "https://travel.example/gb/lhr-jfk"),
                ("g:image_link", "https://img.example/new-york.jpg"),
                ("g:price", "289.00 GBP"),
                ("origin_airport", "LHR"),
                ("destination_airport", "JFK"),
                ("origin_city", "London"),
                ("destination_city", "New York"),
            ],
        ),
        None,
    ),
    3: (
        '<?xml version="1.0" encoding="UTF-8"?>\n<root>\n<title>{title}</title>\n'
        '<link rel="self" href="{link}"/>\n',
        "\n",
        "\n</root>",
        (
            "row",
            [
                ("ID", "LHR-JFK-20260501"),
                ("PRODUCT_TYPE", ""),
                ("PRICE", "289.00"),
                ("CURRENCY", "GBP"),
                ("DESCRIPTION", "New York - London"),
                ("LINK", "https://travel.example/gb/lhr-jfk"),
                ("AVAILABILITY", ""),
                ("TITLE", ""),
                ("IMAGE_LINK", "https://img.example/new-york.jpg"),
                ("CONDITION", ""),
                ("CUSTOM_LABEL_0", "London"),
                ("CUSTOM_LABEL_1", "New York"),
                ("CUSTOM_LABEL_2", "LHR"),
                ("CUSTOM_LABEL_3", "JFK"),
                ("BRAND", ""),
                ("CUSTOM_LABEL_4", ""),
                ("ADDITIONAL_IMAGE_LINK", "https://img.example/default.jpg"),
            ],
        ),
        None,
    ),
    4: (
        '<rss xmlns:g="http://base.google.com/ns/1.0" version="2.0">\n    <channel>\n    '
        '<title>{title}</title>\n    <link rel="self" href="{link}"/>\n    ',
        "\n",
        "\n    </channel>\n    </rss>",
        (
            "item",
            [
                ("g:product_id", "PKG-LGW-PMI-0001"),
                ("g:origin_airport", "LGW"),
                ("g:destination_airport", "PMI"),
                ("g:flight_type", "CHARTER"),
                ("g:route_type", "INTERNATIONAL"),
                ("g:origin_city_name", "London"),
                ("g:origin_country_name", "United Kingdom"),
                ("g:destination_city_name", "Palma de Mallorca"),
                ("g:destination_country_name", "Spain"),
                ("g:image", "https://img.example/cities/pmi.jpg"),
                ("g:url", "https://travel.example/packages/PKG-LGW-PMI-0001"),
                ("g:unique_id", "H-1234"),
                ("g:name", "Grand Hotel Mar"),
                ("g:room_count", "1"),
                ("g:no_guest", "2"),
                ("g:hotel_rating", "4.5"),
                ("g:price", "649.00"),
                ("g:currency_code", "GBP"),
                ("g:image_url", "https://img.example/hotels/H-1234/0.jpg"),
            ],
        ),
        None,
    ),
}
# The reads in pieces' second byte: pieces of 1, up to 7 and up to 97 bytes.
PIECE_SEEDS = (0, 6, 96)
# The JSON Lines target's first byte: package fares (bit 0), checked UTF-8 (bit 1), parts without
# the line feed they were cut after (bit 2).
PACKAGE_LINES = 1


def reading_case_inputs():
    """(read, input text) of every reading case."""
    with CASES_FILE.open(encoding="utf-8") as lines:
        return [(case["read"], case["input"]) for case in map(json.loads, lines)]


def example_inputs():
    """(read, input text): each example file as a list, each of its fares on its own."""
    inputs = []
    for name, kind in (("flight_fares.json", "flight"), ("package_fares.json", "package")):
        text = (EXAMPLES / name).read_text(encoding="utf-8")
        inputs.append((f"{kind}_list", text))
        inputs.extend(
            (f"{kind}_one", json.dumps(fare, ensure_ascii=False)) for fare in json.loads(text)
        )
    return inputs


def item_xml(root, texts):
    return f"<{root}>" + "".join(f"<{name}>{text}</{name}>" for name, text in texts) + f"</{root}>"


def feed_documents():
    """(feed byte, document) for each feed: a document of two items, the same with texts that break
    the rules and XML or hold references, one without items and one whose item has its elements
    out of order."""
    documents = []
    for feed, (head, separator, tail, (root, elements), image) in DOCUMENT_SHAPES.items():
        texts = [(name, image if text == "{image}" else text) for name, text in elements]
        broken = [(name, f"{text} & <x> \x01 ]]>" if index % 3 == 0 else text)
                  for index, (name, text) in enumerate(texts)]  # fmt: skip
        escaped = [(name, text.replace(" ", " &amp; &#38; &lt;", 1)) for name, text in texts]
        for title, link, items in (
            ("Offers", "https://feeds.example/offers.xml", [texts, texts]),
            ("Fares & <deals>", 'https://feeds.example/?a=1&b="2"', [broken, texts]),
            ("Fares &amp; deals", "https://feeds.example/?a=1&amp;b=2", [escaped, texts]),
            ("Offers", "https://feeds.example/offers.xml", []),
            ("Offers", "https://feeds.example/offers.xml", [texts[::-1]]),
        ):
            document = head.format(title=title, link=link)
            document += separator.join(item_xml(root, item_texts) for item_texts in items) + tail
            documents.append((feed, document.encode("utf-8")))
    return documents


def regression_inputs():
    """(target, input) of every input kept under fuzz/regressions/<target>/."""
    if not REGRESSIONS.is_dir():
        return []
    return [
        (path.parent.name, path.read_bytes())
        for path in sorted(REGRESSIONS.glob("*/*"))
        if path.is_file()
    ]


def json_lines_seeds(inputs):
    """JSON Lines of the single fares, five to an input with a blank line and one holding a
    carriage return among them, each after the target's three bytes; the modes, piece sizes and
    cuts vary from one input to the next."""
    seeds = []
    for read, kind in (("flight_one", 0), ("package_one", PACKAGE_LINES)):
        texts = [text for case_read, text in inputs if case_read == read]
        for index in range(0, len(texts), 5):
            lines = texts[index : index + 2] + ["", " \r"] + texts[index + 2 : index + 5]
            data = "\n".join(lines).encode("utf-8", "surrogatepass") + b"\n"
            number = index // 5
            mode = kind | (number % 4) << 1
            seeds.append(bytes([mode, number % 256, (number * 37) % 256]) + data)
    return seeds


def example_lines():
    """The example fares one a line, in every mode, held whole and in pieces."""
    seeds = []
    for name, kind in (("flight_fares.json", 0), ("package_fares.json", PACKAGE_LINES)):
        fares = json.loads((EXAMPLES / name).read_text(encoding="utf-8"))
        data = "\n".join(json.dumps(fare, ensure_ascii=False) for fare in fares).encode()
        for mode in range(4):
            seeds.append(bytes([kind | mode << 1, 0, 0xFF]) + data)
            seeds.append(bytes([kind | mode << 1, 5, 0x55]) + data + b"\r\n\n")
    return seeds


def seeds_by_target(inputs, examples):
    """The seeds of every target for (read, input text) `inputs`; those whose text is one of
    `examples` are given to the check's targets in every mode."""
    seeds = {
        "flight_fare_read": [],
        "flight_fares_read": [],
        "package_fare_read": [],
        "package_fares_read": [],
        "batch_feeds": [],
        "windowed_read": [],
        "checked_read": [],
        "batch_check_agreement": [],
        "escaped_feeds": [],
        "document_check_bytes": [],
        "piecewise_read": [],
        "json_lines_read": json_lines_seeds(inputs) + example_lines(),
    }
    for index, (read, text) in enumerate(inputs):
        data = text.encode("utf-8", "surrogatepass")
        seeds[
            {
                "flight_one": "flight_fare_read",
                "flight_list": "flight_fares_read",
                "package_one": "package_fare_read",
                "package_list": "package_fares_read",
            }[read]
        ].append(data)
        if read not in ("flight_list", "package_list"):
            continue
        flights = read == "flight_list"
        feeds = FLIGHT_FEED_BYTES if flights else (PACKAGE_FEED_BYTE,)
        seeds["batch_feeds"].extend(bytes([feed]) + data for feed in feeds)
        seeds["windowed_read"].extend(
            bytes([window, 0 if flights else 1]) + data for window in WINDOW_BYTES
        )
        seeds["checked_read"].append(bytes([0 if flights else 1]) + data)
        seeds["piecewise_read"].extend(
            bytes([0 if flights else 1, seed]) + data for seed in PIECE_SEEDS
        )
        # The examples in every mode; the reading cases taking the modes in turn.
        example = text in examples
        for feed in feeds:
            flags = (
                AGREEMENT_FLAGS
                if example
                else (AGREEMENT_FLAGS[(index + feed) % len(AGREEMENT_FLAGS)],)
            )
            for flag in flags:
                pieces = PIECE_SIZES[(index + flag) % len(PIECE_SIZES)]
                seeds["batch_check_agreement"].append(bytes([feed, flag, *pieces]) + data)
            settings = (
                SETTINGS_BYTES
                if example
                else (SETTINGS_BYTES[(index + feed) % len(SETTINGS_BYTES)],)
            )
            seeds["escaped_feeds"].extend(bytes([feed, byte]) + data for byte in settings)
    for feed, document in feed_documents():
        seeds["document_check_bytes"].extend(
            bytes([feed, *pieces]) + document for pieces in PIECE_SIZES
        )
    for target, data in regression_inputs():
        seeds[target].append(data)
    return seeds


def main(out_dir):
    examples = example_inputs()
    example_lists = {text for read, text in examples if read.endswith("_list")}
    for target, seeds in seeds_by_target(reading_case_inputs() + examples, example_lists).items():
        directory = pathlib.Path(out_dir) / target
        directory.mkdir(parents=True, exist_ok=True)
        for data in seeds:
            (directory / hashlib.sha1(data).hexdigest()).write_bytes(data)
        print(f"{target}: {len(set(seeds))} seeds")


if __name__ == "__main__":
    main(sys.argv[1])
