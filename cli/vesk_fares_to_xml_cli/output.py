"""Where a feed goes: standard output, or a file that is replaced only once the feed is complete,
gzip-compressed with the fastest backend installed when its name ends in ".gz".

A platform that reads a feed cut off half-way takes every missing item for a deleted one, so a
file is written beside its target under a temporary name, flushed to disk and renamed over the
target only when the whole feed was written; on any failure or interruption the temporary file is
removed and the target keeps what it held.
"""

import collections
import gzip
import hashlib
import os
import tempfile
import threading
import typing

# Names a backend to use instead of the fastest installed one: isal, zlib-ng or gzip.
BACKEND_VARIABLE = "VESK_FARES_TO_XML_GZIP"

# A file is flushed to disk after each this many bytes written to it while the feed is made, so
# that little is left to flush once it is complete.
SYNC_EVERY = 32 * 1024 * 1024

# The descriptors a set of files keeps open at once. A set of 4,096 shards then stays well within
# the 1,024 descriptors a process is usually allowed, and a set of a few shards never reopens one.
OPEN_FILES_LIMIT = 64

# Compression levels on zlib's scale, 0 to 9.
DEFAULT_COMPRESS_LEVEL = 6


def _isal_level(level):
    """isal's levels run from 0 to 3: zlib's scale mapped onto them."""
    return min(3, level // 3)


class GzipBackend(typing.NamedTuple):
    """A gzip implementation: writer(fileobj, filename, level) gives a compressing writable
    into `fileobj`; reader(path) opens the file at `path` as a decompressing binary readable.

    The writers put no time in the gzip header, so that the same feed gives the same file, and
    a shard that did not change keeps its SHA-256 in the manifest from one run to the next."""

    name: str
    writer: typing.Callable
    reader: typing.Callable


def gzip_backends():
    """The gzip backends installed, fastest first."""
    backends = []
    try:
        from isal import igzip
    except ImportError:
        pass
    else:
        backends.append(
            GzipBackend(
                "isal",
                lambda fileobj, filename, level: igzip.IGzipFile(
                    filename=filename,
                    mode="wb",
                    fileobj=fileobj,
                    compresslevel=_isal_level(level),
                    mtime=0,
                ),
                lambda path: igzip.open(path, "rb"),
            )
        )
    try:
        from zlib_ng import gzip_ng
    except ImportError:
        pass
    else:
        backends.append(
            GzipBackend(
                "zlib-ng",
                lambda fileobj, filename, level: gzip_ng.GzipNGFile(
                    filename=filename, mode="wb", fileobj=fileobj, compresslevel=level, mtime=0
                ),
                lambda path: gzip_ng.open(path, "rb"),
            )
        )
    backends.append(
        GzipBackend(
            "gzip",
            lambda fileobj, filename, level: gzip.GzipFile(
                filename=filename, mode="wb", fileobj=fileobj, compresslevel=level, mtime=0
            ),
            lambda path: gzip.open(path, "rb"),
        )
    )
    return backends


def chosen_gzip_backend():
    """The backend named by the environment variable, else the fastest."""
    backends = gzip_backends()
    wanted = os.environ.get(BACKEND_VARIABLE)
    if not wanted:
        return backends[0]
    for backend in backends:
        if backend.name == wanted:
            return backend
    installed = ", ".join(backend.name for backend in backends)
    raise LookupError(f"{BACKEND_VARIABLE}={wanted} names no installed backend ({installed})")


def new_file_mode():
    """The permissions a newly created file gets: 0o666 less the process's umask."""
    umask = os.umask(0)
    os.umask(umask)
    return 0o666 & ~umask


class CountingWriter:
    """Passes bytes on to a writable and counts them."""

    def __init__(self, target):
        self._target = target
        self.count = 0

    def write(self, data):
        written = self._target.write(data)
        self.count += len(data)
        return written


class OpenFiles:
    """The descriptors of a group of temporary files, at most `limit` of them open at once: the
    file written least recently gives up its descriptor when another needs one, and opens its
    file again when it is next written. The files of a group are written by one thread at a
    time: a descriptor handed out stays open until the next call."""

    def __init__(self, limit=OPEN_FILES_LIMIT):
        self._limit = limit
        self._open = collections.OrderedDict()
        # Finishing files on several threads at once closes their descriptors concurrently.
        self._lock = threading.Lock()

    def add(self, file, descriptor):
        """Takes over `descriptor`, open on `file`'s temporary file."""
        with self._lock:
            self._open[file] = descriptor
            self._close_beyond(self._limit)

    def descriptor(self, file):
        """A descriptor open for writing on `file`'s temporary file."""
        with self._lock:
            descriptor = self._open.get(file)
            if descriptor is not None:
                self._open.move_to_end(file)
                return descriptor
            self._close_beyond(self._limit - 1)
            descriptor = os.open(file.temporary_path, os.O_WRONLY | os.O_CLOEXEC)
            self._open[file] = descriptor
            return descriptor

    def close(self, file):
        with self._lock:
            descriptor = self._open.pop(file, None)
        if descriptor is not None:
            os.close(descriptor)

    def _close_beyond(self, count):
        while len(self._open) > count:
            _, descriptor = self._open.popitem(last=False)
            os.close(descriptor)


class AtomicFile:
    """A file written under a temporary name in its target's folder and renamed over the target by
    commit(); discard() removes it. As a context manager, leaving it without commit() discards.

    The temporary name is a new one of its own unless `temporary_path` fixes it: a writer that is
    run again after a failure (a retried task) then overwrites what the failed attempt left.
    Its descriptor comes from `open_files`, which a set of files shares, or from a group of its
    own. With `digest`, the SHA-256 of the bytes written is kept as they are written.
    """

    def __init__(self, path, *, temporary_path=None, open_files=None, digest=False):
        self.path = os.path.abspath(path)
        folder, name = os.path.split(self.path)
        if temporary_path is None:
            descriptor, self.temporary_path = tempfile.mkstemp(
                dir=folder, prefix=f".{name}.", suffix=".partial"
            )
        else:
            self.temporary_path = os.path.abspath(temporary_path)
            descriptor = os.open(
                self.temporary_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_CLOEXEC, 0o600
            )
        try:
            os.fchmod(descriptor, new_file_mode())
        except BaseException:
            os.close(descriptor)
            os.unlink(self.temporary_path)
            raise
        self._open_files = OpenFiles(1) if open_files is None else open_files
        self._open_files.add(self, descriptor)
        self._hash = hashlib.sha256() if digest else None
        self.size = 0
        self._unsynced = 0
        self._done = False

    def write(self, data):
        """Writes all of `data` at the end of the file, straight to the kernel."""
        if self._done:
            # A compressor dropped after a failure ends its stream when it is collected.
            raise ValueError(f"{self.path}: the file was put in place or discarded")
        view = memoryview(data).cast("B")
        written = 0
        try:
            descriptor = self._open_files.descriptor(self)
            while written < len(view):
                written += os.pwrite(descriptor, view[written:], self.size + written)
        except OSError as error:
            # Named by its target: the temporary name means nothing to the user.
            raise OSError(error.errno, error.strerror, self.path) from error
        self.size += written
        if self._hash is not None:
            self._hash.update(view)
        self._unsynced += written
        if self._unsynced >= SYNC_EVERY:
            os.fdatasync(descriptor)
            self._unsynced = 0
        return written

    def flush(self):
        """Nothing waits in this process: write() hands every byte to the kernel."""

    @property
    def sha256(self):
        """The hexadecimal SHA-256 of the bytes written (with `digest`)."""
        return self._hash.hexdigest()

    def sync(self):
        """Flushes what was written so far to disk, without putting it in the target's place."""
        os.fdatasync(self._open_files.descriptor(self))
        self._unsynced = 0

    def finish(self):
        """Flushes the file to disk and closes it, ready to take its target's place. The files
        of a set may be finished on threads of their own at once: each syncs through a descriptor
        of its own."""
        self._open_files.close(self)
        descriptor = os.open(self.temporary_path, os.O_WRONLY | os.O_CLOEXEC)
        try:
            os.fdatasync(descriptor)
        finally:
            os.close(descriptor)

    def replace_target(self):
        """Renames the finished file over its target; the rename is on disk once the folder is
        (sync_folder)."""
        os.replace(self.temporary_path, self.path)
        self._done = True

    def commit(self):
        """Flushes the file to disk and puts it in the target's place."""
        self.finish()
        self.replace_target()
        sync_folder(os.path.dirname(self.path))

    def discard(self):
        if self._done:
            return
        self._done = True
        try:
            self._open_files.close(self)
        finally:
            try:
                os.unlink(self.temporary_path)
            except FileNotFoundError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.discard()
        return False


def sync_folder(folder):
    """Puts the renames made in `folder` on disk."""
    descriptor = os.open(folder, os.O_RDONLY)
    try:
        os.fsync(descriptor)
    finally:
        os.close(descriptor)
