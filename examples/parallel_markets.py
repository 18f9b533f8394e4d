"""One Google feed per market, built in parallel by a pool of worker processes.

Run from anywhere after installing the package: python3 examples/parallel_markets.py [FOLDER]
The feeds go to FOLDER (default: a new temporary folder) as feed-<market>.xml.gz.

The Converter travels to the workers by pickle, as it does to Dask or Spark executors. For
markets too large to hold a feed in memory, a worker would stream it instead:
vesk_fares_to_xml.write_fares_to_google_xml(fares, ..., out) with `out` the gzip file.
"""

import concurrent.futures
import gzip
import json
import sys
import tempfile
from pathlib import Path

from vesk_fares_to_xml import Converter

EXAMPLES = Path(__file__).resolve().parent
FEED_DOMAIN = "https://travel.example.com/feeds"
DEFAULT_IMAGE_URL = "https://images.example.com/destinations/default.jpg"


def build_feed(converter, market, fares, image_mapping, landing_page, folder):
    """Writes the feed of one market; its path and size, and the converter's protocol as the
    worker received it."""
    path = Path(folder) / f"feed-{market}.xml.gz"
    settings = (
        f"Offers for {market}",
        f"{FEED_DOMAIN}/{market}.xml.gz",
        image_mapping,
        DEFAULT_IMAGE_URL,
        landing_page,
    )
    document = converter.fares_to_google_xml(json.dumps(fares), *settings)
    with gzip.open(path, "wt", encoding="utf-8") as out:
        out.write(document)
    return str(path), len(document), converter.protocol


def main(folder):
    Path(folder).mkdir(parents=True, exist_ok=True)
    fares = json.loads((EXAMPLES / "flight_fares.json").read_text(encoding="utf-8"))
    image_mapping = json.loads((EXAMPLES / "image_mapping.json").read_text(encoding="utf-8"))
    landing_page = (EXAMPLES / "landing_page.txt").read_text(encoding="utf-8").strip()
    by_market = {}
    for fare in fares:
        by_market.setdefault(fare.get("market") or "ww", []).append(fare)

    converter = Converter(Converter.XML_PROTOCOL)
    with concurrent.futures.ProcessPoolExecutor() as pool:
        jobs = [
            pool.submit(
                build_feed, converter, market, market_fares, image_mapping, landing_page, folder
            )
            for market, market_fares in sorted(by_market.items())
        ]
        for job in jobs:
            path, size, protocol = job.result()
            print(f"{path}: {size} characters (protocol {protocol} in the worker)")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp(prefix="feeds-"))
