"""The command checking a feed as it writes it: the report of --report is the check of the
document made, shown as one line per broken rule; --strict keeps a feed with errors from its
target; the report file is replaced only whole, as the feed is."""

import json

import pytest

import vesk_fares_to_xml

from cli_runs import (
    DEFAULT_IMAGE,
    DOMAIN,
    FAULTY_FARES_BREAK,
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


def fares_file(folder, text):
    path = folder / "fares.json"
    path.write_text(text, encoding="utf-8")
    return path


@pytest.mark.parametrize("feed", FEEDS)
def test_report_is_the_check_of_the_document_made(tmp_path, feed):
    target = tmp_path / "feed.xml"
    report = tmp_path / "report.json"
    run = run_tool(
        feed,
        fares_file(tmp_path, faulty_fares(feed)),
        "-o",
        target,
        "--report",
        report,
        *feed_options(feed),
    )
    assert run.returncode == 0, run.stderr
    written = json.loads(report.read_text(encoding="utf-8"))
    assert written == vesk_fares_to_xml.check_feed(feed, target.read_bytes()).to_dict()
    assert set(written["rules"]) == FAULTY_FARES_BREAK[feed]

    lines = run.stderr.decode().splitlines()
    summary = next(i for i, line in enumerate(lines) if line.startswith("vesk-fares-to-xml: 5 "))
    assert lines[summary].endswith(
        f"; {written['errors']} errors, {written['warnings']} warning"
        + ("s" if written["warnings"] != 1 else "")
    )
    assert [line.split(":")[0] for line in lines[summary + 1 :]] == [
        f"  {code} ({rule['severity']})" for code, rule in written["rules"].items()
    ]


def test_report_to_standard_output_beside_a_feed_file(tmp_path):
    target = tmp_path / "feed.xml"
    run = run_tool(
        "google",
        fares_file(tmp_path, faulty_fares("google")),
        "-o",
        target,
        "--report",
        "-",
        *feed_options("google"),
    )
    assert run.returncode == 0, run.stderr
    assert (
        json.loads(run.stdout)
        == vesk_fares_to_xml.check_feed("google", target.read_bytes()).to_dict()
    )


@pytest.mark.parametrize(
    "fares, with_report, status",
    [
        (faulty_fares("google"), True, 1),
        (faulty_fares("google"), False, 1),
        (fares_text(flight_fare(departure_date="2024-02-30")), True, 0),
        (flights(3), False, 0),
    ],
    ids=["errors", "errors, no report", "warnings only", "clean"],
)
def test_strict_leaves_the_target_when_the_check_finds_errors(
    converter, tmp_path, fares, with_report, status
):
    target = tmp_path / "feed.xml"
    target.write_bytes(b"the old feed")
    report = tmp_path / "report.json"
    run = run_tool(
        "google",
        fares_file(tmp_path, fares),
        "-o",
        target,
        "--strict",
        *(["--report", report] if with_report else []),
        *feed_options("google", landing_page=LANDING_PAGE),
    )
    assert run.returncode == status, run.stderr
    made = converter.fares_to_google_xml(
        fares, TITLE, DOMAIN, {}, DEFAULT_IMAGE, LANDING_PAGE
    ).encode()
    if status == 0:
        assert target.read_bytes() == made
    else:
        assert target.read_bytes() == b"the old feed"
        assert (
            f"vesk-fares-to-xml: error: the check found 4 errors: --strict left '{target}' as it "
            "was"
        ) in run.stderr.decode()
    if with_report:
        written = json.loads(report.read_text(encoding="utf-8"))
        assert written == vesk_fares_to_xml.check_feed("google", made).to_dict()
    expected = {"fares.json", "feed.xml"} | ({"report.json"} if with_report else set())
    assert leftovers(tmp_path, expected) == []
