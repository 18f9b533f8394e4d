"""A task of the Dask example for the tests, run in the cluster's worker processes, which import
this module by name: the example's own task, whose first attempt ends its worker process once
part of a shard is written."""

import dataclasses
import os
import sys
import time
from pathlib import Path

from vesk_fares_to_xml_cli.shard_set import fixed_temporary_path, shard_paths

EXAMPLES = Path(__file__).resolve().parent.parent / "examples"
if str(EXAMPLES) not in sys.path:
    sys.path.insert(0, str(EXAMPLES))

import dask_feeds  # noqa: E402


class _EndsItsProcessOnceWritten:
    """A shard's writable that, given its first chunk, waits until the writer thread has put the
    chunk in the shard's temporary file, notes the file's size in `record`, and ends the process
    there, as a worker that is killed does."""

    def __init__(self, writable, temporary_path, record):
        self._writable = writable
        self._temporary_path = temporary_path
        self._record = record

    def write(self, data):
        self._writable.write(data)
        while os.path.getsize(self._temporary_path) == 0:
            time.sleep(0.001)
        size = os.path.getsize(self._temporary_path)
        os.write(self._record, f"{os.path.basename(self._temporary_path)} {size}".encode())
        os._exit(1)


class _DiesWhileWriting:
    """A streaming function that writes through _EndsItsProcessOnceWritten writables."""

    def __init__(self, write, temporary_paths, record):
        self._write = write
        self._temporary_paths = temporary_paths
        self._record = record

    def __call__(self, fares, *arguments, **options):
        *settings, out = arguments
        dying = [
            None if writable is None else _EndsItsProcessOnceWritten(writable, path, self._record)
            for writable, path in zip(out, self._temporary_paths, strict=True)
        ]
        return self._write(fares, *settings, dying, **options)


def first_attempt_dies_while_writing(marker, job, group):
    """dask_feeds.write_shards, but for the first attempt of all, the one that creates `marker`:
    that one ends its worker process once part of one of its shards is in its temporary file,
    and leaves in `marker` the file's name and the bytes it then held."""
    try:
        record = os.open(marker, os.O_CREAT | os.O_EXCL | os.O_WRONLY)
    except FileExistsError:
        return dask_feeds.write_shards(job, group)
    temporary_paths = [fixed_temporary_path(path) for path in shard_paths(job.output, job.shards)]
    dying = _DiesWhileWriting(job.streaming_function(), temporary_paths, record)
    return dask_feeds.write_shards(dataclasses.replace(job, write=dying), group)
