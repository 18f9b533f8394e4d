"""Writes the seed corpus of every fuzz target: the inputs of the reading cases
(tests/data/reading-cases/cases.jsonl) and the bundled example fares.

    python3 fuzz/seed_corpus.py OUT_DIR

OUT_DIR/<target>/ receives one file per seed. The batch target's seeds start with the byte that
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

FLIGHT_FEED_BYTES = (0, 1, 2, 3)
PACKAGE_FEED_BYTE = 4
# The windowed reads' first byte: windows of 8, 40 and 263 bytes.
WINDOW_BYTES = (0, 32, 255)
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


def seeds_by_target(inputs):
    seeds = {
        "flight_fare_read": [],
        "flight_fares_read": [],
        "package_fare_read": [],
        "package_fares_read": [],
        "batch_feeds": [],
        "windowed_read": [],
        "checked_read": [],
        "piecewise_read": [],
        "json_lines_read": json_lines_seeds(inputs) + example_lines(),
    }
    for read, text in inputs:
        data = text.encode("utf-8", "surrogatepass")
        seeds[
            {
                "flight_one": "flight_fare_read",
                "flight_list": "flight_fares_read",
                "package_one": "package_fare_read",
                "package_list": "package_fares_read",
            }[read]
        ].append(data)
        if read == "flight_list":
            seeds["batch_feeds"].extend(bytes([feed]) + data for feed in FLIGHT_FEED_BYTES)
            seeds["windowed_read"].extend(bytes([window, 0]) + data for window in WINDOW_BYTES)
            seeds["checked_read"].append(bytes([0]) + data)
            seeds["piecewise_read"].extend(bytes([0, seed]) + data for seed in PIECE_SEEDS)
        elif read == "package_list":
            seeds["batch_feeds"].append(bytes([PACKAGE_FEED_BYTE]) + data)
            seeds["windowed_read"].extend(bytes([window, 1]) + data for window in WINDOW_BYTES)
            seeds["checked_read"].append(bytes([1]) + data)
            seeds["piecewise_read"].extend(bytes([1, seed]) + data for seed in PIECE_SEEDS)
    return seeds


def main(out_dir):
    for target, seeds in seeds_by_target(reading_case_inputs() + example_inputs()).items():
        directory = pathlib.Path(out_dir) / target
        directory.mkdir(parents=True, exist_ok=True)
        for data in seeds:
            (directory / hashlib.sha1(data).hexdigest()).write_bytes(data)
        print(f"{target}: {len(set(seeds))} seeds")


if __name__ == "__main__":
    main(sys.argv[1])
