"""The command writing a set of shards: each fare in the file of the shard its id hashes to, files
named by their shard, the manifest naming each file with its size and SHA-256 on disk, and a
failed run leaving the whole previous set as it was."""

import gzip
import hashlib
import io
import json
import os
import resource

import pytest

from vesk_fares_to_xml_cli import output
from vesk_fares_to_xml_cli.program import FLIGHT_FEEDS, PACKAGE_FEEDS
from vesk_fares_to_xml_cli.shard_set import manifest_path, shard_paths

from cli_runs import (
    DEFAULT_IMAGE,
    DOMAIN,
    LANDING_PAGE,
    TITLE,
    faulty_fares,
    feed_options,
    leftovers,
    run_tool,
)
from fares import fares_text, flight_fare
from shard_checks import fare_records, item_ids, items_of, shard_of

UNICODE_IDS = ["LHR-JFK-20260501", "Zürich→Köln", "東京-大阪", "emoji 😀", "F\u00e9", "Fe\u0301"]


def fares_of(feed, ids):
    """The JSON text of one fare of the feed's kind per id."""
    return fares_text(*fare_records(feed, ids))


def streamed(feed, text, out, **options):
    """What the feed's streaming function writes to `out` with the settings the runs use."""
    if feed in PACKAGE_FEEDS:
        return PACKAGE_FEEDS[feed](text, TITLE, DOMAIN, out, **options)
    return FLIGHT_FEEDS[feed](text, TITLE, DOMAIN, {}, DEFAULT_IMAGE, LANDING_PAGE, out, **options)


def run_shards(folder, text, shards, *more, feed="google", name="feed.xml", **run_options):
    source = folder / "fares.json"
    source.write_text(text, encoding="utf-8")
    return run_tool(
        feed,
        source,
        "-o",
        folder / name,
        "--shards",
        shards,
        *feed_options(feed, landing_page=LANDING_PAGE),
        *more,
        **run_options,
    )


def manifest_of(folder, name="feed.xml"):
    return json.loads((folder / os.path.basename(manifest_path(name))).read_text("utf-8"))


def snapshot(folder):
    """Every file of `folder` by name, with its bytes."""
    return {path.name: path.read_bytes() for path in folder.iterdir()}


@pytest.mark.parametrize(
    "feed, shards",
    [("google", 1), ("google", 2), *((feed, 7) for feed in [*FLIGHT_FEEDS, *PACKAGE_FEEDS])],
)
def test_each_fare_is_in_the_file_of_the_shard_its_id_hashes_to(tmp_path, feed, shards):
    ids = UNICODE_IDS + [f"F{number}" for number in range(60)]
    text = fares_of(feed, ids)
    run = run_shards(tmp_path, text, shards, feed=feed)
    assert run.returncode == 0, run.stderr
    names = [f"feed-{shard:03d}.xml" for shard in range(shards)]
    assert leftovers(tmp_path, {"fares.json", "feed.manifest.json", *names}) == []

    manifest = manifest_of(tmp_path)
    assert {key: manifest[key] for key in ("feed", "shards", "items")} == {
        "feed": feed,
        "shards": shards,
        "items": len(ids),
    }
    assert [entry["path"] for entry in manifest["files"]] == names
    documents = [(tmp_path / name).read_bytes() for name in names]
    for shard, (entry, document) in enumerate(zip(manifest["files"], documents, strict=True)):
        in_shard = item_ids(feed, document)
        # Each shard holds the fares whose id hashes to it, in input order.
        assert in_shard == [fare_id for fare_id in ids if shard_of(fare_id, shards) == shard]
        assert entry == {
            "path": names[shard],
            "items": len(in_shard),
            "bytes": len(document),
            "sha256": hashlib.sha256(document).hexdigest(),
        }
    whole = io.BytesIO()
    streamed(feed, text, whole)
    shard_items = sorted(item for document in documents for item in items_of(feed, document))
    assert shard_items == sorted(items_of(feed, whole.getvalue()))
    assert f"vesk-fares-to-xml: {len(ids)} items in {shards} shard".encode() in run.stderr


def test_more_shards_than_fares_gives_documents_of_no_items(tmp_path):
    run = run_shards(tmp_path, fares_of("google", UNICODE_IDS), 4096)
    assert run.returncode == 0, run.stderr
    manifest = manifest_of(tmp_path)
    # 4095, the last shard's number, needs four digits.
    names = [f"feed-{shard:04d}.xml" for shard in range(4096)]
    assert [entry["path"] for entry in manifest["files"]] == names
    assert leftovers(tmp_path, {"fares.json", "feed.manifest.json", *names}) == []
    no_items = io.BytesIO()
    streamed("google", "[]", no_items)
    filled = {shard_of(fare_id, 4096) for fare_id in UNICODE_IDS}
    for shard, entry in enumerate(manifest["files"]):
        document = (tmp_path / names[shard]).read_bytes()
        if shard in filled:
            assert item_ids("google", document) == [
                fare_id for fare_id in UNICODE_IDS if shard_of(fare_id, 4096) == shard
            ]
        else:
            assert document == no_items.getvalue()
        assert entry["sha256"] == hashlib.sha256(document).hexdigest()
    assert manifest["items"] == len(UNICODE_IDS)


@pytest.mark.parametrize(
    "output_name, shards, names, manifest",
    [
        ("feed.xml", 3, ["feed-000.xml", "feed-001.xml", "feed-002.xml"], "feed.manifest.json"),
        ("feed.xml.gz", 2, ["feed-000.xml.gz", "feed-001.xml.gz"], "feed.manifest.json"),
        ("offers.v2.xml", 1, ["offers.v2-000.xml"], "offers.v2.manifest.json"),
        ("feed", 2, ["feed-000", "feed-001"], "feed.manifest.json"),
        ("feed.gz", 1, ["feed-000.gz"], "feed.manifest.json"),
    ],
)
def test_names_of_a_set(output_name, shards, names, manifest):
    folder = os.path.join("out", "feeds")
    assert shard_paths(os.path.join(folder, output_name), shards) == [
        os.path.join(folder, name) for name in names
    ]
    assert manifest_path(os.path.join(folder, output_name)) == os.path.join(folder, manifest)


@pytest.mark.parametrize(
    "shards, first, last", [(10, "000", "009"), (1000, "000", "999"), (1001, "0000", "1000")]
)
def test_digits_are_those_of_the_last_shard_at_least_three(shards, first, last):
    paths = shard_paths("feed.xml", shards)
    assert (paths[0], paths[-1]) == (f"feed-{first}.xml", f"feed-{last}.xml")


@pytest.mark.parametrize("name", ["feed.xml", "feed.xml.gz"])
def test_one_shard_is_the_unsharded_feed(tmp_path, name):
    text = fares_of("google", UNICODE_IDS)
    sharded = run_shards(tmp_path, text, 1, name=name)
    assert sharded.returncode == 0, sharded.stderr
    whole = run_tool(
        "google",
        tmp_path / "fares.json",
        "-o",
        tmp_path / f"whole-{name}",
        *feed_options("google", landing_page=LANDING_PAGE),
    )
    assert whole.returncode == 0, whole.stderr
    shard, unsharded = (
        (tmp_path / name.replace("feed", "feed-000")).read_bytes(),
        (tmp_path / f"whole-{name}").read_bytes(),
    )
    if name.endswith(".gz"):
        # The gzip headers name their own files.
        shard, unsharded = gzip.decompress(shard), gzip.decompress(unsharded)
    assert shard == unsharded
    assert manifest_of(tmp_path, name)["files"][0]["items"] == len(UNICODE_IDS)


def test_fares_keep_their_shard_when_others_come_or_go(tmp_path):
    def shards_of_ids(folder, ids):
        assert run_shards(folder, fares_of("google", ids), 7).returncode == 0
        return {
            fare_id: shard
            for shard, entry in enumerate(manifest_of(folder)["files"])
            for fare_id in item_ids("google", (folder / entry["path"]).read_bytes())
        }

    before, after = tmp_path / "before", tmp_path / "after"
    before.mkdir()
    after.mkdir()
    ids = [f"F{number}" for number in range(200)]
    first = shards_of_ids(before, ids)
    second = shards_of_ids(after, ids[50:150] + ["N1", "Zürich", "N3"])
    assert {fare_id: second[fare_id] for fare_id in ids[50:150]} == {
        fare_id: first[fare_id] for fare_id in ids[50:150]
    }


@pytest.mark.parametrize("backend", [backend.name for backend in output.gzip_backends()])
def test_gz_shards_with_each_backend_the_same_in_every_run(tmp_path, backend):
    text = fares_of("google", UNICODE_IDS + [f"F{number}" for number in range(300)])
    env = {**os.environ, output.BACKEND_VARIABLE: backend}
    run = run_shards(tmp_path, text, 3, name="feed.xml.gz", env=env)
    assert run.returncode == 0, run.stderr
    plain = [io.BytesIO() for _ in range(3)]
    streamed("google", text, plain)
    manifest = manifest_of(tmp_path, "feed.xml.gz")
    for entry, document in zip(manifest["files"], plain, strict=True):
        on_disk = (tmp_path / entry["path"]).read_bytes()
        assert gzip.decompress(on_disk) == document.getvalue()
        # The manifest describes the compressed file, as it lies on disk.
        assert (entry["bytes"], entry["sha256"]) == (
            len(on_disk),
            hashlib.sha256(on_disk).hexdigest(),
        )
        # No time in the gzip header (its bytes 4 to 7), so the same fares give the same file.
        assert on_disk[4:8] == bytes(4)


def test_the_report_covers_the_set_and_names_each_examples_shard(tmp_path):
    text = faulty_fares("google")
    run = run_shards(tmp_path, text, 3, "--report", tmp_path / "report.json")
    assert run.returncode == 0, run.stderr
    written = json.loads((tmp_path / "report.json").read_text("utf-8"))
    expected = streamed("google", text, [io.BytesIO() for _ in range(3)], check=True)
    assert written == expected.to_dict()
    assert written["shards"] == [entry["items"] for entry in manifest_of(tmp_path)["files"]]
    for rule in written["rules"].values():
        for example in rule["examples"]:
            document = (tmp_path / f"feed-{example['shard']:03d}.xml").read_bytes()
            assert item_ids("google", document)[example["item"]] == example["id"]
    first = written["rules"]["price"]["examples"][0]
    assert f"first shard {first['shard']} item {first['item']} (id F3)".encode() in run.stderr


def _file_size_limit(limit):
    """Makes a file written beyond `limit` bytes fail with EFBIG in the process to run (Python
    ignores SIGXFSZ, which would otherwise end it)."""
    return lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))


# Enough fares that every shard of two has handed chunks to its file before the last fare.
MANY_FARES = [f"N{number}" for number in range(8000)]

FAILURES = {
    "reading error at a later fare": (
        fares_of("google", MANY_FARES)[:-1] + ', {"tessaroId": 7}]',
        [],
        {},
        "invalid type: integer `7`, expected a string",
    ),
    "strict refusal": (
        fares_text(*fare_records("google", MANY_FARES), flight_fare(tessaro_id="X", currency="EU")),
        ["--strict"],
        {},
        "the check found 1 error: --strict left the shards of",
    ),
    "write failure": (
        fares_of("google", MANY_FARES),
        [],
        {"preexec_fn": _file_size_limit(16 * 1024)},
        "[Errno 27] File too large: '{folder}/feed-00",
    ),
}


def test_the_failures_come_after_chunks_were_written():
    # The reading error and the write failure fall in the middle of the set, not before it.
    text, *_ = FAILURES["reading error at a later fare"]
    outs = [io.BytesIO(), io.BytesIO()]
    with pytest.raises(OSError):
        streamed("google", text, outs)
    assert all(out.tell() > 16 * 1024 for out in outs)


@pytest.mark.parametrize("name", ["feed.xml", "feed.xml.gz"])
@pytest.mark.parametrize("failure", list(FAILURES))
def test_a_failed_run_leaves_the_previous_set_and_no_temporary_file(tmp_path, name, failure):
    text, options, run_options, message = FAILURES[failure]
    previous = run_shards(tmp_path, fares_of("google", UNICODE_IDS), 2, name=name)
    assert previous.returncode == 0, previous.stderr
    before = snapshot(tmp_path)
    run = run_shards(tmp_path, text, 2, *options, name=name, **run_options)
    assert run.returncode == 1, run.stderr
    assert f"vesk-fares-to-xml: error: {message.format(folder=tmp_path)}" in run.stderr.decode()
    after = snapshot(tmp_path)
    del before["fares.json"], after["fares.json"]
    assert after == before


@pytest.mark.parametrize(
    "arguments, message",
    [
        (
            ["--shards", "0", "-o", "{folder}/feed.xml"],
            "argument --shards: K is a whole number from 1 to 4096, not '0'",
        ),
        (
            ["--shards", "4097", "-o", "{folder}/feed.xml"],
            "argument --shards: K is a whole number from 1 to 4096, not '4097'",
        ),
        (
            ["--shards", "-2", "-o", "{folder}/feed.xml"],
            "argument --shards: K is a whole number from 1 to 4096, not '-2'",
        ),
        (
            ["--shards", "two", "-o", "{folder}/feed.xml"],
            "argument --shards: K is a whole number from 1 to 4096, not 'two'",
        ),
        (["--shards", "3"], "--shards needs an output file (-o DIR/NAME.xml)"),
        (["--shards", "3", "-o", "-"], "--shards needs an output file (-o DIR/NAME.xml)"),
        (
            ["--shards", "3", "-o", "{folder}/feed.xml", "--report", "{folder}/feed-002.xml"],
            "--report names a file of the set of shards",
        ),
        (
            ["--shards", "3", "-o", "{folder}/feed.xml", "--report", "{folder}/feed.manifest.json"],
            "--report names a file of the set of shards",
        ),
        (
            ["--shards", "3", "-o", "{folder}/missing/feed.xml"],
            "cannot write the output '{folder}/missing/feed.xml': No such file or directory",
        ),
    ],
    ids=[
        "no shards",
        "too many shards",
        "negative",
        "not a number",
        "standard output by default",
        "standard output",
        "report on a shard",
        "report on the manifest",
        "folder missing",
    ],
)
def test_usage_errors_exit_2_and_write_nothing(tmp_path, arguments, message):
    source = tmp_path / "fares.json"
    source.write_text(fares_of("google", UNICODE_IDS), encoding="utf-8")
    run = run_tool(
        "google",
        source,
        *(argument.format(folder=tmp_path) for argument in arguments),
        *feed_options("google"),
    )
    assert run.returncode == 2
    assert f"vesk-fares-to-xml: error: {message.format(folder=tmp_path)}" in run.stderr.decode()
    assert run.stdout == b""
    assert leftovers(tmp_path, {"fares.json"}) == []
