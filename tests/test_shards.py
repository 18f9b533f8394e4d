"""Sets of shards from the streaming functions: each fare's item in the document of the shard its
id hashes to, every shard a whole document of the feed, the set holding exactly the items of the
unsharded document, and the assignment stable as fares come and go."""

import io
import os
import re

import pytest

from fares import fares_text, place
from feed_checks import (
    FEEDS,
    FLIGHT_FEEDS,
    FLIGHT_SETTINGS,
    PACKAGE_FEEDS,
    PACKAGE_SETTINGS,
    clean_fare,
)
from shard_checks import item_ids, items_of, shard_of

IDS = [
    "LHR-JFK-20260501",
    "Zürich→Köln",
    "東京-大阪",
    "emoji 😀",
    "",
    "a" * 300,
    "F\u00e9",
    "Fe\u0301",
]


def write(feed, fares, out, **options):
    text = fares if isinstance(fares, str) else fares_text(*fares)
    if feed in FLIGHT_FEEDS:
        return FLIGHT_FEEDS[feed](text, **FLIGHT_SETTINGS, out=out, **options)
    return PACKAGE_FEEDS[feed](text, **PACKAGE_SETTINGS, out=out, **options)


def fares_with_ids(feed, ids):
    return [clean_fare(feed, tessaro_id=fare_id) for fare_id in ids]


@pytest.mark.parametrize("feed", FEEDS)
@pytest.mark.parametrize("shards", [1, 2, 7])
def test_each_item_is_in_the_shard_its_id_hashes_to(feed, shards):
    fares = fares_with_ids(feed, IDS * 2)
    whole = io.BytesIO()
    write(feed, fares, whole)
    outs = [io.BytesIO() for _ in range(shards)]
    counts = write(feed, fares, outs)
    assert counts == [len(item_ids(feed, out.getvalue())) for out in outs]
    for shard, out in enumerate(outs):
        ids = item_ids(feed, out.getvalue())
        assert all(shard_of(fare_id, shards) == shard for fare_id in ids)
        # Within a shard, the items keep the input order.
        assert ids == [fare_id for fare_id in IDS * 2 if shard_of(fare_id, shards) == shard]
    # Together the shards hold exactly the items of the unsharded document.
    shard_items = sorted(item for out in outs for item in items_of(feed, out.getvalue()))
    assert shard_items == sorted(items_of(feed, whole.getvalue()))


@pytest.mark.parametrize("feed", FEEDS)
def test_one_shard_is_the_unsharded_document(feed):
    fares = fares_with_ids(feed, IDS)
    whole, shard = io.BytesIO(), io.BytesIO()
    assert write(feed, fares, whole) == len(IDS)
    assert write(feed, fares, [shard]) == [len(IDS)]
    assert shard.getvalue() == whole.getvalue()


@pytest.mark.parametrize("feed", ["google", "vp-facebook"])
def test_a_shard_without_fares_is_the_document_of_no_items(feed):
    outs = [io.BytesIO() for _ in range(4096)]
    counts = write(feed, fares_with_ids(feed, IDS), outs)
    assert sum(counts) == len(IDS) and counts.count(0) >= 4096 - len(IDS)
    empty, one = io.BytesIO(), io.BytesIO()
    write(feed, [], empty)
    write(feed, fares_with_ids(feed, ["X"]), one)
    # The envelope: what the documents of no item and of one item share at either end.
    head = os.path.commonprefix([empty.getvalue(), one.getvalue()])
    tail = os.path.commonprefix([empty.getvalue()[::-1], one.getvalue()[::-1]])[::-1]
    for out, count in zip(outs, counts, strict=True):
        if count == 0:
            assert out.getvalue() == empty.getvalue()
        else:
            assert out.getvalue().startswith(head) and out.getvalue().endswith(tail)


def test_fares_keep_their_shard_when_others_come_or_go():
    ids = [f"F{number}" for number in range(200)]
    before = [io.BytesIO() for _ in range(7)]
    write("google", fares_with_ids("google", ids), before)
    kept = ids[50:150] + ["N1", "N2", "N3"]
    after = [io.BytesIO() for _ in range(7)]
    write("google", fares_with_ids("google", kept), after)
    shard_before = {
        i: s for s, out in enumerate(before) for i in item_ids("google", out.getvalue())
    }
    shard_after = {i: s for s, out in enumerate(after) for i in item_ids("google", out.getvalue())}
    assert all(shard_after[fare_id] == shard_before[fare_id] for fare_id in ids[50:150])


@pytest.mark.parametrize("feed", FEEDS)
def test_a_batch_writes_only_the_shards_it_is_given(feed):
    fares = fares_with_ids(feed, IDS * 3)
    every = [io.BytesIO() for _ in range(5)]
    all_counts = write(feed, fares, every)
    some = [io.BytesIO() if shard % 2 else None for shard in range(5)]
    counts = write(feed, fares, some)
    assert counts == [count if shard % 2 else None for shard, count in enumerate(all_counts)]
    for shard in (1, 3):
        assert some[shard].getvalue() == every[shard].getvalue()


def test_fares_of_shards_not_written_are_not_made_into_items(feed_log):
    # A Facebook fare without city names fails its batch only where its shard is written.
    fares = [clean_fare("facebook", tessaro_id="A", origin=None)] + fares_with_ids("facebook", IDS)
    shard = shard_of("A", 3)
    outs = [None if s == shard else io.BytesIO() for s in range(3)]
    counts = write("facebook", fares, outs)
    assert counts[shard] is None
    outs[shard] = io.BytesIO()
    with pytest.raises(OSError, match="No translations available for : LHR"):
        write("facebook", fares, outs)


@pytest.mark.parametrize("feed", FEEDS)
def test_the_check_of_a_set_names_each_examples_shard_and_finds_duplicates(feed):
    ids = ["A", "B", "C", "A", "D", "C"]
    fares = [clean_fare(feed, tessaro_id=fare_id, departure="x") for fare_id in ids]
    outs = [io.BytesIO() for _ in range(3)]
    report = write(feed, fares, outs, check=True)
    form = report.to_dict()
    assert form["shards"] == [len(item_ids(feed, out.getvalue())) for out in outs]
    assert report.shards == form["shards"]
    assert form["items"] == len(ids)
    duplicates = form["rules"]["duplicate-id"]["examples"]
    assert [(e["shard"], e["id"]) for e in duplicates] == [
        (shard_of("A", 3), "A"),
        (shard_of("C", 3), "C"),
    ]
    for example in form["rules"]["airport-code"]["examples"]:
        assert item_ids(feed, outs[example["shard"]].getvalue())[example["item"]] == example["id"]


def test_an_unsharded_report_has_no_shards():
    report = write("google", fares_with_ids("google", ["A"]), io.BytesIO(), check=True)
    assert "shards" not in report.to_dict()
    with pytest.raises(AttributeError):
        report.shards  # noqa: B018


def test_escaped_shards_are_the_escaped_document_cut_by_shard():
    fares = [
        clean_fare("google", tessaro_id=f"F{n} & <{n}>", origin=place("A&B")) for n in range(9)
    ]
    whole = io.BytesIO()
    write("google", fares, whole, escape=True)
    outs = [io.BytesIO() for _ in range(2)]
    write("google", fares, outs, escape=True)
    shard_items = sorted(item for out in outs for item in items_of("google", out.getvalue()))
    assert shard_items == sorted(items_of("google", whole.getvalue()))


@pytest.mark.parametrize(
    ("out", "error", "message"),
    [
        ([], ValueError, "argument 'out': a set of shards has 1 to 4096 writables, not 0"),
        ([io.BytesIO()] * 4097, ValueError, "not 4097"),
        ([io.BytesIO(), "x"], TypeError, "argument 'out': 'str' object has no write method"),
        ("x", TypeError, "argument 'out': 'str' object has no write method"),
    ],
)
def test_what_a_set_of_shards_may_be(out, error, message):
    with pytest.raises(error, match=re.escape(message)):
        write("google", fares_with_ids("google", ["A"]), out)


@pytest.mark.parametrize("feed", [*FLIGHT_FEEDS, *PACKAGE_FEEDS])
def test_a_reading_error_after_some_chunks_fails_the_set(feed):
    fares = fares_text(*fares_with_ids(feed, [f"F{n}" for n in range(3)]))
    broken = fares[:-1] + ', {"tessaroId": 7}]'
    with pytest.raises(OSError, match="at line 1 column"):
        write(feed, broken, [io.BytesIO(), io.BytesIO()])
