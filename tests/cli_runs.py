"""Running the vesk-fares-to-xml command in a process of its own, with the feed settings and
fares the tests of the command share."""

import os
import subprocess
import sys

from fares import fares_text, flight_fare, package_fare
from feed_settings import DEFAULT_IMAGE, DOMAIN, LANDING_PAGE, TITLE

FLIGHT_OPTIONS = [
    "--title",
    TITLE,
    "--domain",
    DOMAIN,
    "--default-image",
    DEFAULT_IMAGE,
    "--landing-page",
    LANDING_PAGE,
]

# A campaign link with two parameters: its "&" is left bare unless the feed is escaped.
CAMPAIGN_LANDING_PAGE = f"{LANDING_PAGE}?utm_source=feed&utm_medium=cpc"

FEEDS = ["facebook", "google", "criteo", "get-blue", "vp-facebook"]


def feed_options(feed, landing_page=CAMPAIGN_LANDING_PAGE, title=TITLE, domain=DOMAIN):
    """The settings of `feed` on the command line."""
    options = ["--title", title, "--domain", domain]
    if feed == "vp-facebook":
        return options
    return [*options, "--default-image", DEFAULT_IMAGE, "--landing-page", landing_page]


def faulty_fares(feed):
    """Fares for `feed` that break a rule each: a control character in a city name, a price with
    a decimal comma and a currency that is no ISO 4217 code, an id given twice, a date that no
    calendar has; with the landing page of feed_options, or the package's own link, holding a
    bare "&"."""
    if feed == "vp-facebook":
        return fares_text(
            package_fare(
                tessaro_id="P1", price="649.00", redirect_url="https://quon.example/r?a&b"
            ),
            package_fare(tessaro_id="P2", price="649.00", origin=("Kö\x01ln", "Germany")),
            package_fare(tessaro_id="P3", price="12,50", currency="EU"),
            package_fare(tessaro_id="P1", price="649.00"),
            package_fare(tessaro_id="P5", price="649.00", departure_date="2024-02-30"),
        )
    return fares_text(
        flight_fare(tessaro_id="F1"),
        flight_fare(tessaro_id="F2", origin="Kö\x01ln"),
        flight_fare(tessaro_id="F3", price="12,50", currency="EU"),
        flight_fare(tessaro_id="F1"),
        flight_fare(tessaro_id="F5", departure_date="2024-02-30"),
    )


# The rules faulty_fares breaks in each feed's document: only the Facebook and Google listings
# carry dates.
FAULTY_FARES_BREAK = {
    feed: {"xml-markup", "xml-char", "price", "currency", "duplicate-id"}
    | ({"date"} if feed in ("facebook", "google") else set())
    for feed in FEEDS
}


def flights(count=300, city="Köln"):
    return fares_text(*(flight_fare(tessaro_id=f"F{i}", origin=city) for i in range(count)))


def run_tool(*arguments, stdin=None, cwd=None, env=None, preexec_fn=None):
    return subprocess.run(
        [sys.executable, "-m", "vesk_fares_to_xml_cli", *map(str, arguments)],
        input=stdin,
        capture_output=True,
        cwd=cwd,
        env=env,
        preexec_fn=preexec_fn,
        timeout=300,
        check=False,
    )


def leftovers(folder, keep):
    """The names in `folder` other than those in `keep`: temporary files left behind."""
    return sorted(name for name in os.listdir(folder) if name not in keep)
