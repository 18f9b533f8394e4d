"""vesk-fares-to-xml check: a feed document made earlier, read from a file, a .gz file or standard
input, finds what the writing of the document found; its summary and exit status; documents of
another shape or that cannot be read; usage errors."""

import gzip
import json

import pytest

import vesk_fares_to_xml

from cli_runs import (
    DEFAULT_IMAGE,
    DOMAIN,
    FEEDS,
    LANDING_PAGE,
    TITLE,
    faulty_fares,
    feed_options,
    flights,
    leftovers,
    run_tool,
)
from fares import fares_text, flight_fare

CONVERTER = vesk_fares_to_xml.Converter(vesk_fares_to_xml.Converter.XML_PROTOCOL)


def google_document(fares, title=TITLE, landing_page=LANDING_PAGE):
    return CONVERTER.fares_to_google_xml(
        fares, title, DOMAIN, {}, DEFAULT_IMAGE, landing_page
    ).encode()


def made_with_report(folder, feed, *options, name="feed.xml"):
    """Makes the document of faulty_fares(feed) with the command; its path and the report
    written beside it."""
    source = folder / "fares.json"
    source.write_text(faulty_fares(feed), encoding="utf-8")
    document = folder / name
    report = folder / "made.json"
    run = run_tool(feed, source, "-o", document, "--report", report, *options, *feed_options(feed))
    assert run.returncode == 0, run.stderr
    return document, json.loads(report.read_text(encoding="utf-8"))


@pytest.mark.parametrize("escape", [False, True], ids=["default", "escaped"])
@pytest.mark.parametrize("feed", FEEDS)
def test_check_finds_what_the_writing_found(tmp_path, feed, escape):
    document, made = made_with_report(tmp_path, feed, *(["--escape"] if escape else []))
    checked = tmp_path / "checked.json"
    run = run_tool("check", feed, document, "--report", checked)
    assert run.returncode == 1, run.stderr
    if escape:
        # The item left out for its forbidden character is not in the document: only the writing
        # saw it. Escaping left no markup to find.
        left_out = made["rules"].pop("xml-char")
        made["errors"] -= left_out["count"]
        assert "xml-markup" not in made["rules"]
    assert json.loads(checked.read_text(encoding="utf-8")) == made


@pytest.mark.parametrize("source", ["file", "gz", "standard input"])
def test_check_reads_a_file_a_gz_file_or_standard_input(tmp_path, source):
    name = "feed.xml.gz" if source == "gz" else "feed.xml"
    document, made = made_with_report(tmp_path, "google", name=name)
    checked = tmp_path / "checked.json"
    if source == "standard input":
        run = run_tool("check", "google", "-", "--report", checked, stdin=document.read_bytes())
    else:
        run = run_tool("check", "google", document, "--report", checked)
    assert run.returncode == 1, run.stderr
    assert json.loads(checked.read_text(encoding="utf-8")) == made
    assert run.stdout.decode().splitlines()[0] == (
        f"google feed: 5 items, {made['errors']} errors, {made['warnings']} warning"
    )
    assert leftovers(tmp_path, {"fares.json", name, "made.json", "checked.json"}) == []


@pytest.mark.parametrize(
    "fares, status, summary",
    [
        (flights(3), 0, "google feed: 3 items, 0 errors, 0 warnings"),
        (
            fares_text(flight_fare(departure_date="2024-02-30")),
            0,
            "google feed: 1 item, 0 errors, 1 warning",
        ),
        (
            fares_text(flight_fare(), flight_fare()),
            1,
            "google feed: 2 items, 1 error, 0 warnings",
        ),
    ],
    ids=["clean", "warnings only", "errors"],
)
def test_check_exits_1_only_for_errors(tmp_path, fares, status, summary):
    document = tmp_path / "feed.xml"
    document.write_bytes(google_document(fares))
    run = run_tool("check", "google", document)
    assert run.returncode == status, run.stderr
    assert run.stdout.decode().splitlines()[0] == summary
    quiet = run_tool("check", "google", document, "-q")
    assert quiet.returncode == status
    assert quiet.stdout == quiet.stderr == b""


def test_summary_shows_one_short_line_per_broken_rule(tmp_path):
    document = tmp_path / "feed.xml"
    long_page = f"{LANDING_PAGE}/{'x' * 80}?q=two words&more"
    long_id = "LHR-CDG-20240501-ECONOMY-FLEX-ADULT"
    fares = fares_text(
        flight_fare(tessaro_id=long_id),
        flight_fare(tessaro_id="F2", origin="Kö\x01ln"),
        flight_fare(tessaro_id=long_id),
    )
    document.write_bytes(google_document(fares, title="Offers & more", landing_page=long_page))
    run = run_tool("check", "google", document)
    assert run.returncode == 1, run.stderr
    assert run.stdout.decode().splitlines() == [
        "google feed: 3 items, 9 errors, 0 warnings",
        "  xml-markup (error): 4 items, first the feed's title: Offers & more",
        "  xml-char (error): 1 item, first item 1 (id F2), origin_city: Kö\\u0001ln",
        "  url (error): 3 items, first item 0 (id LHR-CDG-20...-FLEX-ADULT), url: "
        "https://travel.exa...xx?q=two words&more",
        "  duplicate-id (error): 1 item, first item 2 (id LHR-CDG-20...-FLEX-ADULT), id: "
        "LHR-CDG-20240501-ECONOMY-FLEX-ADULT",
    ]


def test_check_report_to_standard_output_moves_the_summary_to_standard_error(tmp_path):
    document = tmp_path / "feed.xml"
    document.write_bytes(google_document(fares_text(flight_fare(), flight_fare())))
    run = run_tool("check", "google", document, "--report", "-")
    assert run.returncode == 1, run.stderr
    assert (
        json.loads(run.stdout)
        == vesk_fares_to_xml.check_feed("google", document.read_bytes()).to_dict()
    )
    assert run.stderr.decode().startswith("google feed: 2 items, 1 error, 0 warnings\n")


GOOGLE = google_document(flights(2))
FACEBOOK = CONVERTER.fares_to_facebook(
    flights(2), TITLE, DOMAIN, {}, DEFAULT_IMAGE, LANDING_PAGE
).encode()
AFTER_FIRST_ITEM = GOOGLE.index(b"</listing>") + len(b"</listing>")
# Columns count characters, not bytes: the document holds the "ö" of Köln.
COLUMN_AFTER_FIRST_ITEM = len(GOOGLE[:AFTER_FIRST_ITEM].decode()) + 1


@pytest.mark.parametrize(
    "feed, name, content, message",
    [
        (
            "facebook",
            "feed.xml",
            GOOGLE,
            "{document}: not a facebook feed document: expected "
            '"<?xml version=\\"1.0\\" encoding=\\"UTF-8\\"?>\\n<listings>\\n<title>" '
            "at line 1 column 39",
        ),
        (
            "facebook",
            "feed.xml",
            FACEBOOK.replace(b"<title>", b"<titel>"),
            "{document}: not a facebook feed document: expected "
            '"<?xml version=\\"1.0\\" encoding=\\"UTF-8\\"?>\\n<listings>\\n<title>" '
            "at line 3 column 5",
        ),
        (
            "google",
            "feed.xml",
            GOOGLE[:AFTER_FIRST_ITEM],
            '{document}: not a google feed document: expected "<listing><origin_airport>" or '
            f'"</listings>" at line 1 column {COLUMN_AFTER_FIRST_ITEM}',
        ),
        (
            "google",
            "feed.xml",
            b"",
            "{document}: not a google feed document: expected "
            '"<?xml version=\\"1.0\\" encoding=\\"UTF-8\\"?><listings><title>" at line 1 column 1',
        ),
        (
            "google",
            "feed.xml.gz",
            GOOGLE,
            "cannot read the document '{document}': Not a gzipped file",
        ),
        (
            "google",
            "feed.xml.gz",
            gzip.compress(GOOGLE)[:100],
            "cannot read the document '{document}': Compressed file ended before the "
            "end-of-stream marker was reached",
        ),
        (
            "google",
            "missing.xml",
            None,
            "cannot read the document '{document}': No such file or directory",
        ),
    ],
    ids=[
        "another feed's document",
        "another feed's document, on line 3",
        "cut short",
        "empty",
        "gz not gzip",
        "gz cut short",
        "missing",
    ],
)
def test_a_document_of_another_shape_or_unreadable_exits_2(tmp_path, feed, name, content, message):
    document = tmp_path / name
    if content is not None:
        document.write_bytes(content)
    report = tmp_path / "report.json"
    report.write_bytes(b"the old report")
    run = run_tool("check", feed, document, "--report", report)
    assert run.returncode == 2
    assert f"vesk-fares-to-xml check: error: {message.format(document=document)}" in (
        run.stderr.decode()
    )
    assert run.stdout == b""
    assert report.read_bytes() == b"the old report"
    assert leftovers(tmp_path, {name, "report.json"}) == []


@pytest.mark.parametrize(
    "arguments, message",
    [
        (["twitter", "{document}"], "argument FEED: invalid choice: 'twitter'"),
        (["google"], "the following arguments are required: DOCUMENT"),
        (
            ["google", "{document}", "--report", "{document}"],
            "--report names the document itself: the report would replace it",
        ),
        (
            ["google", "{document}", "--report", "{folder}/missing/report.json"],
            "cannot write the report '{folder}/missing/report.json': No such file or directory",
        ),
    ],
    ids=["unknown feed", "no document", "report on the document", "report folder missing"],
)
def test_check_usage_errors_exit_2_with_what_to_fix(tmp_path, arguments, message):
    document = tmp_path / "feed.xml"
    document.write_bytes(GOOGLE)
    names = {"folder": tmp_path, "document": document}
    run = run_tool("check", *(argument.format(**names) for argument in arguments))
    assert run.returncode == 2
    assert f"vesk-fares-to-xml check: error: {message.format(**names)}" in run.stderr.decode()
    assert run.stdout == b""
    assert document.read_bytes() == GOOGLE
    assert leftovers(tmp_path, {"feed.xml"}) == []
