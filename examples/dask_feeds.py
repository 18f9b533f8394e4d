"""A set of feed shards made on a Dask cluster: the K shard files and the manifest that
`vesk-fares-to-xml FEED INPUT -o OUTPUT --shards K` writes on one machine, byte for byte, from
fares kept in partition files.

    python3 -m pip install '.[cli,dask]'
    python3 examples/dask_feeds.py google 'fares/part-*.jsonl.gz' -o feeds/offers.xml.gz \\
        --shards 8 --title "Example Travel offers" \\
        --domain https://travel.example.com/feeds/offers.xml \\
        --default-image https://images.example.com/destinations/default.jpg \\
        --landing-page "$(cat examples/landing_page.txt)" [--images examples/image_mapping.json] \\
        [--scheduler tcp://scheduler.example:8786] [--tasks N]

The partitions are the files the glob matches, taken in sorted path order as one input of JSON
Lines (one fare a line; a name ending in .gz is decompressed on the fly). Without --scheduler the
example starts a LocalCluster of one worker process per core; with it, it uses that cluster,
whose workers must see the partitions and the output's folder at the same paths as this client.
Dask's own progress bar shows the tasks as they finish, then the manifest's summary is printed.

The task graph is one task per group of shards, with no edges between them. Each task reads every
partition, handing the streaming function the list of them as the parts of one input
(input_format="jsonl"), with `out` holding a writable for each shard of its group and None for
every other shard: the module skips the fares of a shard it does not write without making them
into items. So no fare is converted twice, nothing but paths and settings is sent to the workers,
and no fare travels between workers as a Python object, where a shuffle by shard would pickle
every fare, send it across, and hold it in the memory of the worker that takes it. The cost is
that every task reads and parses every line of the input; hence a task takes a group of shards,
and there are by default as many tasks as the cluster has worker threads, so that each worker
reads the input once.

A task writes each of its shards as the command does, under a temporary name in the output's
folder, fixed per shard (.offers-003.xml.gz.partial), renamed over its target once complete. The
scheduler runs a task again when the worker running it dies; the new attempt overwrites what the
killed one left and writes the same bytes, so the set ends whole whatever attempts failed. The
client writes the manifest once every task has finished, last, as the command does: readers that
check the files against the manifest's SHA-256 never take a shard of this run for one of the
last, even while the tasks put theirs in place one after another.
"""

import argparse
import contextlib
import dataclasses
import glob
import mmap
import os
import sys
from collections.abc import Callable

import distributed

from vesk_fares_to_xml_cli.cli import feed_arguments
from vesk_fares_to_xml_cli.manifest import write_manifest
from vesk_fares_to_xml_cli.output import DEFAULT_COMPRESS_LEVEL, chosen_gzip_backend
from vesk_fares_to_xml_cli.program import FLIGHT_FEEDS, PACKAGE_FEEDS, UsageError
from vesk_fares_to_xml_cli.shard_set import ShardSet, manifest_path, shard_paths

FEEDS = {**FLIGHT_FEEDS, **PACKAGE_FEEDS}


@dataclasses.dataclass(frozen=True)
class ShardJob:
    """What every task of a set needs: the partitions, the feed, the streaming function's
    arguments between the fares and `out`, the output and the number of shards. It travels to
    the workers by pickle: a few paths and texts."""

    feed: str
    partitions: tuple[str, ...]
    settings: tuple
    output: str
    shards: int
    compress_level: int = DEFAULT_COMPRESS_LEVEL
    # The feed's streaming function unless another, taking the same arguments, stands in for it.
    write: Callable | None = None

    def streaming_function(self):
        return self.write if self.write is not None else FEEDS[self.feed]


class GzipPartition:
    """A binary readable of a .gz partition that opens its file on the first read and closes it
    at its end: the module reads the parts one after another, so however many partitions a task
    is given, one is open at a time."""

    def __init__(self, path):
        self._path = path
        self._file = None
        self._done = False

    def read(self, size=-1):
        if self._done:
            return b""
        if self._file is None:
            self._file = chosen_gzip_backend().reader(self._path)
        data = self._file.read(size)
        if not data:
            self.close()
        return data

    def close(self):
        self._done = True
        if self._file is not None:
            self._file.close()
            self._file = None


@contextlib.contextmanager
def opened_partitions(paths):
    """The partitions as the parts of one input: a plain file mapped into memory (read in place;
    a mapping holds no descriptor), a .gz file as a GzipPartition."""
    with contextlib.ExitStack() as stack:
        parts = []
        for path in paths:
            if path.endswith(".gz"):
                parts.append(stack.enter_context(contextlib.closing(GzipPartition(path))))
                continue
            with open(path, "rb") as file:
                if os.fstat(file.fileno()).st_size == 0:
                    continue  # an empty file cannot be mapped, and holds no fare
                parts.append(
                    stack.enter_context(mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ))
                )
        yield parts


def write_shards(job, group):
    """The task: writes the shards numbered in `group` and returns their manifest entries, in
    shard order."""
    paths = shard_paths(job.output, job.shards)
    compressor = None
    if job.output.endswith(".gz"):
        backend = chosen_gzip_backend()
        level = job.compress_level

        def compressor(file, name):
            return backend.writer(file, name, level)

    with opened_partitions(job.partitions) as parts:
        with ShardSet(
            paths, written=group, compressor=compressor, fixed_temporary_names=True
        ) as shards:
            items = job.streaming_function()(
                parts, *job.settings, shards.writables, input_format="jsonl"
            )
            shards.close()
            shards.commit()
            return shards.entries(items)


def shard_groups(shards, tasks):
    """The shards 0 to shards - 1 in `tasks` groups of consecutive numbers, as even as can be."""
    tasks = max(1, min(tasks, shards))
    return [
        list(range(shards * task // tasks, shards * (task + 1) // tasks)) for task in range(tasks)
    ]


def build_shards(client, job, tasks=None, task=write_shards):
    """Makes the set of `job` on the client's cluster in `tasks` tasks (by default one per
    worker thread), showing Dask's progress bar, then writes the manifest; returns its form.
    `task(job, group)` is write_shards or a function that calls it."""
    if tasks is None:
        tasks = sum(client.nthreads().values())
    groups = shard_groups(job.shards, tasks)
    # Not pure: a task writes files, and each run must write them again.
    futures = [client.submit(task, job, group, pure=False) for group in groups]
    distributed.progress(futures)
    entries = [entry for group_entries in client.gather(futures) for entry in group_entries]
    return write_manifest(manifest_path(job.output), job.feed, entries)


def argument_parser():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("feed", metavar="FEED", choices=list(FEEDS), help=", ".join(FEEDS))
    parser.add_argument(
        "partitions",
        metavar="PARTITIONS",
        help="a glob of JSON Lines files (.gz allowed), taken in sorted path order",
    )
    parser.add_argument("-o", "--output", required=True, help="DIR/NAME.xml[.gz] of the set")
    parser.add_argument("--shards", type=int, required=True, metavar="K", help="1 to 4096")
    parser.add_argument("--title", required=True, metavar="TEXT")
    parser.add_argument("--domain", required=True, metavar="URL")
    parser.add_argument("--images", metavar="FILE", help="flight feeds: the image map")
    parser.add_argument("--default-image", metavar="URL", help="flight feeds")
    parser.add_argument("--landing-page", metavar="TEMPLATE", help="flight feeds")
    parser.add_argument(
        "--compress-level", type=int, choices=range(10), default=DEFAULT_COMPRESS_LEVEL, metavar="N"
    )
    parser.add_argument(
        "--scheduler", metavar="ADDRESS", help="an existing cluster (default: a LocalCluster)"
    )
    parser.add_argument(
        "--tasks", type=int, metavar="N", help="tasks (default: the cluster's worker threads)"
    )
    return parser


def main(argv=None):
    parser = argument_parser()
    options = parser.parse_args(argv)
    if not 1 <= options.shards <= 4096:
        parser.error("--shards: K runs from 1 to 4096")
    partitions = tuple(sorted(glob.glob(options.partitions)))
    if not partitions:
        parser.error(f"no file matches {options.partitions!r}")
    try:
        _, settings = feed_arguments(options)
    except UsageError as error:
        parser.error(str(error))
    job = ShardJob(
        feed=options.feed,
        partitions=tuple(os.path.abspath(path) for path in partitions),
        settings=settings,
        output=os.path.abspath(options.output),
        shards=options.shards,
        compress_level=options.compress_level,
    )
    with contextlib.ExitStack() as stack:
        if options.scheduler is None:
            cluster = stack.enter_context(distributed.LocalCluster(threads_per_worker=1))
            client = stack.enter_context(distributed.Client(cluster))
        else:
            client = stack.enter_context(distributed.Client(options.scheduler))
        try:
            manifest = build_shards(client, job, options.tasks)
        except OSError as error:
            # A line that cannot be read, a partition that cannot be, a failed write: the
            # previous manifest stays, and so does every shard whose task failed.
            print(f"{parser.prog}: error: {error}", file=sys.stderr)
            return 1
    print(
        f"{manifest_path(job.output)}: {manifest['feed']} feed, {manifest['items']:,} items in "
        f"{manifest['shards']} shards, {sum(entry['bytes'] for entry in manifest['files']):,} "
        "bytes"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
