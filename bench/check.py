"""Times the feed check and escaping beside producing, for every feed, on the same generated input.

    python3 -m pip install '.[bench]' && python3 bench/check.py

For 100,000 flight fares and 100,000 package fares (bench/generate.py), per feed, taking turns:
the streaming function writing into a writable that discards what it gets, as it is, with
check=True and with escape=True, and check_feed over the document made earlier, held in memory as
bytes. The fares are given as UTF-8 bytes, read in place. Times are the best of several runs; each
run starts on memory handed back to the system, as run.py's do. Before timing, the report of
check=True is compared with check_feed's report of the same document, and the escaped document
with the plain one (the generated texts need no escaping), so that the figures are of work that
gives the right result.

"check cost" and "escape cost" are what the option adds to producing, in percent; "check_feed /
producing" is the time of checking a document made earlier over the time of producing it.
"""

import argparse
import io
import os
import sys

import vesk_fares_to_xml

import generate
from run import best_times

# (streaming function, feed name of check_feed, input kind)
FEEDS = [
    ("write_fares_to_facebook", "facebook", "flights"),
    ("write_fares_to_google_xml", "google", "flights"),
    ("write_fares_to_criteo_xml", "criteo", "flights"),
    ("write_fares_to_get_blue_xml", "get-blue", "flights"),
    ("write_fares_to_vp_facebook_xml", "vp-facebook", "packages"),
]


class Discard:
    """A binary writable that keeps nothing."""

    def write(self, data):
        return len(data)


def settings(kind):
    return (
        generate.flight_feed_settings() if kind == "flights" else generate.package_feed_settings()
    )


def fare_bytes(kind, count):
    records = generate.flight_fares(count) if kind == "flights" else generate.package_fares(count)
    return generate.to_json(records).encode()


def document_of(function, fares, arguments, **options):
    out = io.BytesIO()
    result = function(fares, **arguments, out=out, **options)
    return out.getvalue(), result


def feed_row(function_name, feed, kind, fares, runs):
    function = getattr(vesk_fares_to_xml, function_name)
    arguments = settings(kind)
    document, report = document_of(function, fares, arguments, check=True)
    if report.to_dict() != vesk_fares_to_xml.check_feed(feed, document).to_dict():
        sys.exit(f"{feed}: check_feed's report differs from the report of check=True")
    if document_of(function, fares, arguments, escape=True)[0] != document:
        sys.exit(f"{feed}: the escaped document differs from the plain one")

    discard = Discard()

    def producing(**options):
        return (lambda: fares, lambda data: function(data, **arguments, out=discard, **options))

    cases = {
        "produce": producing(),
        "check": producing(check=True),
        "escape": producing(escape=True),
        "check_feed": (lambda: document, lambda data: vesk_fares_to_xml.check_feed(feed, data)),
    }
    return {
        "feed": feed,
        "input_mb": len(fares) / 1e6,
        "output_mb": len(document) / 1e6,
        "errors": report.errors,
        "warnings": report.warnings,
        **best_times(runs, cases),
    }


def print_report(rows, count, runs):
    print(
        f"\nFeed check and escaping, {count:,} fares per feed (best of {runs}; streaming into a "
        "discarding writable; check_feed over the document in memory)"
    )
    print(
        f"{'feed':<13}{'in MB':>7}{'out MB':>8}{'produce ms':>12}{'check ms':>10}{'check %':>9}"
        f"{'escape ms':>11}{'escape %':>10}{'check_feed ms':>15}{'/ produce':>11}"
        f"{'errors':>8}{'warnings':>10}"
    )
    for row in rows:
        produce = row["produce"]
        print(
            f"{row['feed']:<13}{row['input_mb']:>7.1f}{row['output_mb']:>8.1f}"
            f"{produce * 1e3:>12.1f}{row['check'] * 1e3:>10.1f}"
            f"{(row['check'] / produce - 1) * 100:>+8.0f}%"
            f"{row['escape'] * 1e3:>11.1f}{(row['escape'] / produce - 1) * 100:>+9.0f}%"
            f"{row['check_feed'] * 1e3:>15.1f}{row['check_feed'] / produce:>11.2f}"
            f"{row['errors']:>8,}{row['warnings']:>10,}"
        )


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--fares", type=int, default=100_000, help="fares per feed")
    parser.add_argument("--runs", type=int, default=5, help="timed runs per case (best counts)")
    options = parser.parse_args()
    print(
        f"Python {sys.version.split()[0]}, {os.cpu_count()} CPUs; {options.fares:,} fares, "
        f"best of {options.runs} runs"
    )
    rows = []
    for kind in ("flights", "packages"):
        fares = fare_bytes(kind, options.fares)
        for function_name, feed, feed_kind in FEEDS:
            if feed_kind == kind:
                rows.append(feed_row(function_name, feed, kind, fares, options.runs))
                print(f"  measured {feed}", file=sys.stderr)
    print_report(rows, options.fares, options.runs)


if __name__ == "__main__":
    main()
