"""Sets of shards for the tests: fares with given ids, the documented assignment of an id to its
shard, and the ids and items of a feed document."""

import hashlib
import re

from fares import flight_fare, package_fare

ID_ELEMENTS = {"facebook": "id", "google": "id", "criteo": "g:id", "get-blue": "ID"}
ITEM_ELEMENTS = {"facebook": "listing", "google": "listing", "get-blue": "row"}


def shard_of(fare_id, shards):
    """The documented assignment: the first 8 bytes of the SHA-256 of the id's UTF-8, big-endian,
    modulo the number of shards."""
    digest = hashlib.sha256(fare_id.encode("utf-8")).digest()
    return int.from_bytes(digest[:8], "big") % shards


def item_ids(feed, document):
    """The ids of the items of a document, in order."""
    element = ID_ELEMENTS.get(feed, "g:product_id")
    return re.findall(f"<{element}>(.*?)</{element}>", document.decode(), flags=re.DOTALL)


def items_of(feed, document):
    """The item texts of a document, in order."""
    root = ITEM_ELEMENTS.get(feed, "item")
    return re.findall(f"<{root}>.*?</{root}>", document.decode(), flags=re.DOTALL)


def fare_records(feed, ids):
    """One fare of the feed's kind ("vp-facebook" for packages) per id."""
    if feed == "vp-facebook":
        return [package_fare(tessaro_id=fare_id, price="649.00") for fare_id in ids]
    return [flight_fare(tessaro_id=fare_id) for fare_id in ids]
