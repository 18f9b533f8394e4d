"""--escape: every text of the feed escaped, so that the document parses and gives back the texts
it was made of; the default document's bytes when no text holds a markup character; an item
holding a character that XML forbids left out, logged and counted."""

import json
from xml.etree import ElementTree

import pytest

from cli_runs import FEEDS, LANDING_PAGE, feed_options, leftovers, run_tool
from fares import fares_text, flight_fare, package_fare

G = "{http://base.google.com/ns/1.0}"

CITY = 'Rock & Roll <"Live"> café'
TITLE = "Offers & deals <today>"
DOMAIN = 'https://feeds.example/offers.xml?a="1"&b=2'
PACKAGE_LINK = "https://quon.example/r/P1?utm_source=feed&utm_medium=cpc"


def fares_for(feed, city):
    if feed == "vp-facebook":
        return fares_text(package_fare(origin=(city, "Spain"), redirect_url=PACKAGE_LINK))
    return fares_text(flight_fare(origin=city))


FLIGHT_LINK = "https://travel.example/ww/lhr-cdg?utm_source=feed&utm_medium=cpc"


@pytest.mark.parametrize(
    "feed, city, link, link_text",
    [
        ("facebook", "listing/origin_city", "listing/url", FLIGHT_LINK),
        ("google", "listing/origin_city", "listing/url", FLIGHT_LINK),
        ("criteo", "channel/item/origin_city", f"channel/item/{G}link", FLIGHT_LINK),
        ("get-blue", "row/CUSTOM_LABEL_0", "row/LINK", FLIGHT_LINK),
        ("vp-facebook", f"channel/item/{G}origin_city_name", f"channel/item/{G}url", PACKAGE_LINK),
    ],
    ids=FEEDS,
)
def test_escaped_document_parses_and_gives_back_the_texts(feed, city, link, link_text):
    run = run_tool(
        feed,
        "-",
        "--escape",
        *feed_options(feed, title=TITLE, domain=DOMAIN),
        stdin=fares_for(feed, CITY).encode(),
    )
    assert run.returncode == 0, run.stderr
    root = ElementTree.fromstring(run.stdout)
    assert next(root.iter("title")).text == TITLE
    assert next(root.iter("link")).get("href") == DOMAIN
    assert root.findtext(city) == CITY
    assert root.findtext(link) == link_text


@pytest.mark.parametrize("feed", FEEDS)
def test_escape_changes_no_byte_when_no_text_holds_markup(feed):
    # Quotes are markup only in the self link's attribute.
    fares = fares_for(feed, 'Côte d\'Ivoire "Nord"').replace(PACKAGE_LINK, "https://quon.example/r")
    options = feed_options(feed, landing_page=LANDING_PAGE, title='"Offers" of the day')
    default = run_tool(feed, "-", *options, stdin=fares.encode())
    escaped = run_tool(feed, "-", "--escape", *options, stdin=fares.encode())
    assert default.returncode == escaped.returncode == 0, (default.stderr, escaped.stderr)
    assert 'Côte d\'Ivoire "Nord"'.encode() in default.stdout
    assert escaped.stdout == default.stdout


def test_an_item_holding_a_character_xml_forbids_is_left_out(tmp_path):
    source = tmp_path / "fares.json"
    source.write_text(
        fares_text(
            flight_fare(tessaro_id="F1"),
            flight_fare(tessaro_id="F2", destination="Pa\x01ris"),
            flight_fare(tessaro_id="F3"),
        ),
        encoding="utf-8",
    )
    target = tmp_path / "feed.xml"
    report = tmp_path / "report.json"
    run = run_tool(
        "google", source, "-o", target, "--escape", "--report", report, *feed_options("google")
    )
    assert run.returncode == 0, run.stderr
    root = ElementTree.fromstring(target.read_bytes())
    assert [element.text for element in root.iter("id")] == ["F1", "F3"]
    assert (
        "ERROR vesk_fares_to_xml.converter_google: Item `F2` left out: its destination_city holds "
        "U+0001, which XML 1.0 does not allow"
    ) in run.stderr.decode()
    written = json.loads(report.read_text(encoding="utf-8"))
    assert (written["items"], written["errors"]) == (2, 1)
    assert written["rules"] == {
        "xml-char": {
            "severity": "error",
            "count": 1,
            "examples": [
                {"item": 1, "id": "F2", "field": "destination_city", "value": "Pa\x01ris"}
            ],
        }
    }
    assert leftovers(tmp_path, {"fares.json", "feed.xml", "report.json"}) == []
