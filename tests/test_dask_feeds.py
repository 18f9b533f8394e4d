"""The Dask example on a real cluster of two worker processes: the set of shards and the manifest
it writes are those the command writes on one machine, even when a worker dies while writing."""

import functools
import gzip
import json
import subprocess
import sys

import distributed
import pytest

from cli_runs import LANDING_PAGE, feed_options, run_tool
from dask_tasks import EXAMPLES, dask_feeds, first_attempt_dies_while_writing
from fares import fares_text, json_text
from shard_checks import fare_records, item_ids, shard_of


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None
    ) as cluster:
        with distributed.Client(cluster) as client:
            yield client


def write_partitions(folder, feed, ids, names):
    """The fares of `ids` as JSON Lines in the partition files `names`, in that order, one after
    another, a blank line in the first and no line feed after the last line of each; a name
    ending in .gz is compressed. Gives the same fares as one JSON array."""
    records = fare_records(feed, ids)
    folder.mkdir()
    for number, name in enumerate(names):
        lines = [json_text(record) for record in records[number :: len(names)]]
        if number == 0:
            lines.insert(1, "")
        data = "\n".join(lines).encode()
        (folder / name).write_bytes(gzip.compress(data) if name.endswith(".gz") else data)
    # The order the example reads them in: sorted by path.
    in_order = []
    for name in sorted(names):
        in_order += records[names.index(name) :: len(names)]
    return fares_text(*in_order)


def job_for(feed, folder, output, shards):
    _, settings = dask_feeds.feed_arguments(
        dask_feeds.argument_parser().parse_args(
            [feed, str(folder / "*"), "-o", str(output), "--shards", str(shards)]
            + feed_options(feed, landing_page=LANDING_PAGE)
        )
    )
    partitions = tuple(sorted(str(path) for path in folder.iterdir()))
    return dask_feeds.ShardJob(feed, partitions, settings, str(output), shards)


def command_set(folder, feed, text, name, shards):
    """The files the command writes for the same fares, by name."""
    folder.mkdir()
    source = folder.parent / f"{feed}-fares.json"
    source.write_text(text, encoding="utf-8")
    run = run_tool(
        feed,
        source,
        "-o",
        folder / name,
        "--shards",
        shards,
        *feed_options(feed, landing_page=LANDING_PAGE),
    )
    assert run.returncode == 0, run.stderr
    return {path.name: path.read_bytes() for path in folder.iterdir()}


def files_of(folder):
    return {path.name: path.read_bytes() for path in folder.iterdir()}


PARTITIONS = ["part-2.jsonl", "part-0.jsonl.gz", "part-10.jsonl", "part-1.jsonl"]


@pytest.mark.parametrize(
    "feed, shards, name, tasks",
    [("google", 7, "feed.xml", None), ("vp-facebook", 3, "feed.xml.gz", 3)],
    ids=["google in 2 tasks", "vp-facebook gz, one shard a task"],
)
def test_the_cluster_writes_the_set_the_command_writes(tmp_path, client, feed, shards, name, tasks):
    ids = ["Zürich→Köln", "東京-大阪", "emoji 😀"] + [f"F{number}" for number in range(300)]
    text = write_partitions(tmp_path / "partitions", feed, ids, PARTITIONS)
    output = tmp_path / "dask" / name
    output.parent.mkdir()
    manifest = dask_feeds.build_shards(
        client, job_for(feed, tmp_path / "partitions", output, shards), tasks
    )
    expected = command_set(tmp_path / "command", feed, text, name, shards)
    assert files_of(output.parent) == expected
    assert manifest == json.loads(expected["feed.manifest.json"])


def test_a_worker_killed_while_writing_its_shard_leaves_the_set_whole(tmp_path, client):
    # Enough fares that each of two shards is handed over in more than one chunk.
    ids = [f"F{number}" for number in range(8000)]
    text = write_partitions(tmp_path / "partitions", "google", ids, PARTITIONS)
    output = tmp_path / "dask" / "feed.xml"
    output.parent.mkdir()
    marker = tmp_path / "first-attempt"
    task = functools.partial(first_attempt_dies_while_writing, str(marker))
    workers = set(client.scheduler_info()["workers"])
    manifest = dask_feeds.build_shards(
        client, job_for("google", tmp_path / "partitions", output, 2), 2, task
    )

    # The first attempt's worker process ended, with part of its shard in the temporary file;
    # the scheduler ran the task again.
    assert workers - set(client.scheduler_info()["workers"])
    temporary_name, size = marker.read_text().split()
    shard_name = temporary_name.removeprefix(".").removesuffix(".partial")
    assert 0 < int(size) < (output.parent / shard_name).stat().st_size

    expected = command_set(tmp_path / "command", "google", text, "feed.xml", 2)
    assert files_of(output.parent) == expected  # no temporary file left either
    assert manifest == json.loads(expected["feed.manifest.json"])
    written = [
        fare_id
        for shard in range(2)
        for fare_id in item_ids("google", (output.parent / f"feed-{shard:03d}.xml").read_bytes())
    ]
    assert sorted(written) == sorted(ids)
    assert all(
        shard_of(fare_id, 2) == shard
        for shard in range(2)
        for fare_id in item_ids("google", expected[f"feed-{shard:03d}.xml"])
    )


def test_the_example_runs_on_an_existing_cluster(tmp_path, client):
    ids = [f"F{number}" for number in range(50)]
    text = write_partitions(tmp_path / "partitions", "google", ids, ["a.jsonl", "b.jsonl.gz"])
    output = tmp_path / "dask" / "offers.xml.gz"
    output.parent.mkdir()
    run = subprocess.run(
        [
            sys.executable,
            str(EXAMPLES / "dask_feeds.py"),
            "google",
            str(tmp_path / "partitions" / "*.jsonl*"),
            "-o",
            str(output),
            "--shards",
            "4",
            "--scheduler",
            client.scheduler.address,
            *feed_options("google", landing_page=LANDING_PAGE),
        ],
        capture_output=True,
        text=True,
        timeout=300,
        check=False,
    )
    assert run.returncode == 0, run.stderr
    assert "100% Completed" in run.stdout
    assert f"{output.parent / 'offers.manifest.json'}: google feed, 50 items in 4 shards" in (
        run.stdout
    )
    assert files_of(output.parent) == command_set(
        tmp_path / "command", "google", text, "offers.xml.gz", 4
    )
