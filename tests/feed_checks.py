"""Feeds made and checked for the tests of the feed check and of escaping: every feed by the name
the command gives it, made by its streaming function with settings that break no rule unless a
test says otherwise."""

import io

import vesk_fares_to_xml

from fares import fares_text, flight_fare, package_fare

FLIGHT_FEEDS = {
    "facebook": vesk_fares_to_xml.write_fares_to_facebook,
    "google": vesk_fares_to_xml.write_fares_to_google_xml,
    "criteo": vesk_fares_to_xml.write_fares_to_criteo_xml,
    "get-blue": vesk_fares_to_xml.write_fares_to_get_blue_xml,
}
PACKAGE_FEEDS = {"vp-facebook": vesk_fares_to_xml.write_fares_to_vp_facebook_xml}
FEEDS = [*FLIGHT_FEEDS, *PACKAGE_FEEDS]

FLIGHT_SETTINGS = {
    "feed_title": "Offers",
    "domain": "https://travel.example.com/feed.xml",
    "image_mapping": {},
    "default_image_url": "https://images.example.com/default.jpg",
    "landing_page": "https://travel.example.com/{{market_code}}/{{origin_iata}}-{{destination_iata}}",
}
PACKAGE_SETTINGS = {key: FLIGHT_SETTINGS[key] for key in ("feed_title", "domain")}


def clean_fare(feed, **overrides):
    """A fare of the feed's kind that breaks no rule, with `overrides` of the fare builder."""
    if feed in PACKAGE_FEEDS:
        return package_fare(**{"price": "1234.50", **overrides})
    return flight_fare(**overrides)


def make(feed, fares, *, escape=False, check=True, **settings):
    """The feed's document for `fares` (fare records or JSON text) as bytes, with the report of
    its making; `settings` replace the clean ones."""
    text = fares if isinstance(fares, str) else fares_text(*fares)
    out = io.BytesIO()
    if feed in FLIGHT_FEEDS:
        chosen = {**FLIGHT_SETTINGS, **settings}
        result = FLIGHT_FEEDS[feed](text, **chosen, out=out, escape=escape, check=check)
    else:
        chosen = {**PACKAGE_SETTINGS, **settings}
        result = PACKAGE_FEEDS[feed](text, **chosen, out=out, escape=escape, check=check)
    return out.getvalue(), result


def made_and_checked(feed, fares, **settings):
    """The report of making the feed, after checking that the check of the document it made
    reports the same."""
    document, report = make(feed, fares, **settings)
    assert vesk_fares_to_xml.check_feed(feed, document) == report
    return report
