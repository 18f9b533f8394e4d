"""Running the vesk-fares-to-xml command in a process of its own, with the feed settings and
fares the tests of the command share."""

import os
import subprocess
import sys

from fares import fares_text, flight_fare

TITLE = "Offers"
DOMAIN = "https://feeds.example/offers.xml"
DEFAULT_IMAGE = "https://img.example/default.jpg"
LANDING_PAGE = "https://travel.example/{{market_code}}/{{origin_iata}}-{{destination_iata}}"
IMAGES = {"CDG": "https://img.example/paris.jpg"}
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


def flights(count=300, city="Köln"):
    return fares_text(*(flight_fare(tessaro_id=f"F{i}", origin=city) for i in range(count)))


def run_tool(*arguments, stdin=None, cwd=None, env=None):
    return subprocess.run(
        [sys.executable, "-m", "vesk_fares_to_xml_cli", *map(str, arguments)],
        input=stdin,
        capture_output=True,
        cwd=cwd,
        env=env,
        timeout=300,
        check=False,
    )


def leftovers(folder, keep):
    """The names in `folder` other than those in `keep`: temporary files left behind."""
    return sorted(name for name in os.listdir(folder) if name not in keep)
