"""The files of a set of shards: their names, and their writing under temporary names until every
shard is complete, when they take their targets' places together.

A set made for DIR/NAME.xml.gz is DIR/NAME-000.xml.gz, DIR/NAME-001.xml.gz, ... (as many digits as
the last shard's number needs, at least three) and its manifest DIR/NAME.manifest.json, written
last (see manifest): the shard files of a run are renamed over those of the run before only once
all of them are written and on disk, so a failure anywhere leaves the whole previous set.
"""

import concurrent.futures
import os

from .background_writer import BackgroundWriter
from .output import AtomicFile, CountingWriter, OpenFiles, sync_folder

# Files flushed to disk, and then renamed, at once when a set is complete. Both wait on the file
# system's journal, and calls made together share its commits: on the development machine a
# small file took 4 ms to flush alone and 0.2 ms among sixteen at once, and a rename over an
# existing file (whose blocks it frees) 1.5 ms alone and 0.3 ms among sixteen.
FINISHING_THREADS = 16

MANIFEST_SUFFIX = ".manifest.json"


def _stem_and_suffix(name):
    """'feed.xml.gz' -> ('feed', '.xml.gz'): the suffix a shard's name keeps is the name's last
    extension, with .gz after it when compressed."""
    compressed = name.endswith(".gz")
    base = name[: -len(".gz")] if compressed else name
    stem, dot, extension = base.rpartition(".")
    if not dot or not stem:
        stem, extension = base, None
    suffix = ("" if extension is None else f".{extension}") + (".gz" if compressed else "")
    return stem, suffix


def shard_paths(output, count):
    """The paths of the `count` shard files of a set written for `output`, in shard order."""
    folder, name = os.path.split(output)
    stem, suffix = _stem_and_suffix(name)
    digits = max(3, len(str(count - 1)))
    return [os.path.join(folder, f"{stem}-{shard:0{digits}d}{suffix}") for shard in range(count)]


def manifest_path(output):
    """The path of the manifest of a set written for `output`."""
    folder, name = os.path.split(output)
    stem, _ = _stem_and_suffix(name)
    return os.path.join(folder, f"{stem}{MANIFEST_SUFFIX}")


def fixed_temporary_path(path):
    """The one temporary name of the file at `path`, the same in every attempt to write it."""
    folder, name = os.path.split(path)
    return os.path.join(folder, f".{name}.partial")


class ShardSet:
    """The shard files of a set, written under temporary names: `writables` is the `out` of a
    streaming function, one binary writable per shard (None for a shard not in `written`, all of
    them by default), each gzip-compressed by `compressor` when given, as
    compressor(file, name inside the gzip header).

    One writer thread passes every shard's bytes on to its file (see background_writer), and the
    files share a bounded number of open descriptors (see output.OpenFiles). Temporary names are
    new ones unless `fixed_temporary_names`, when each shard has one name in every attempt, so
    that a writer run again overwrites what a failed one left.

    close() waits until every byte is in its file; commit() then flushes the files to disk and
    renames each over its target. Leaving the context without commit() removes the temporary
    files and leaves the targets as they were.
    """

    def __init__(self, paths, *, written=None, compressor=None, fixed_temporary_names=False):
        self.paths = list(paths)
        chosen = range(len(self.paths)) if written is None else set(written)
        open_files = OpenFiles()
        self._files = [None] * len(self.paths)
        self._writer = None
        try:
            for shard in chosen:
                path = self.paths[shard]
                self._files[shard] = AtomicFile(
                    path,
                    temporary_path=fixed_temporary_path(path) if fixed_temporary_names else None,
                    open_files=open_files,
                    digest=True,
                )
            self._sinks = [
                None
                if file is None
                else file
                if compressor is None
                else compressor(file, os.path.basename(file.path)[: -len(".gz")])
                for file in self._files
            ]
            self._writer = BackgroundWriter([sink for sink in self._sinks if sink is not None])
        except BaseException:
            self._discard()
            raise
        queued = iter(self._writer.writables)
        self._counts = [
            None if sink is None else CountingWriter(next(queued)) for sink in self._sinks
        ]
        self.writables = list(self._counts)

    @property
    def document_bytes(self):
        """The bytes of the documents written, before any compression."""
        return sum(count.count for count in self._counts if count is not None)

    @property
    def file_bytes(self):
        """The bytes of the files written, compressed or not."""
        return sum(file.size for file in self._files if file is not None)

    def close(self):
        """Waits until every byte written is in its file, and ends each compressed stream."""
        self._writer.close()
        for sink, file in zip(self._sinks, self._files, strict=True):
            if sink is not None and sink is not file:
                sink.close()

    def commit(self):
        """Flushes every file to disk, then renames each over its target."""
        files = [file for file in self._files if file is not None]
        with concurrent.futures.ThreadPoolExecutor(
            max_workers=max(1, min(FINISHING_THREADS, len(files)))
        ) as pool:
            list(pool.map(AtomicFile.finish, files))
            list(pool.map(AtomicFile.replace_target, files))
        for folder in {os.path.dirname(file.path) for file in files}:
            sync_folder(folder)

    def entries(self, items):
        """The manifest's entry of each shard written, in shard order, given each shard's items
        (the streaming function's result): its path, items, and the bytes and SHA-256 of its file
        as it lies on disk."""
        return [
            {"path": file.path, "items": count, "bytes": file.size, "sha256": file.sha256}
            for file, count in zip(self._files, items, strict=True)
            if file is not None
        ]

    def _discard(self):
        if self._writer is not None:
            self._writer.abandon()
        for file in self._files:
            if file is not None:
                file.discard()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self._discard()
        return False
