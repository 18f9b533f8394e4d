"""Where a feed goes: standard output, or a file that is replaced only once the feed is complete,
gzip-compressed with the fastest backend installed when its name ends in ".gz".

A platform that reads a feed cut off half-way takes every missing item for a deleted one, so a
file is written beside its target under a temporary name, flushed to disk and renamed over the
target only when the whole feed was written; on any failure or interruption the temporary file is
removed and the target keeps what it held.
"""

import gzip
import os
import tempfile

from .background_writer import BackgroundWriter

# Names a backend to use instead of the fastest installed one: isal, zlib-ng or gzip.
BACKEND_VARIABLE = "VESK_FARES_TO_XML_GZIP"

# A file is flushed to disk after each this many bytes handed to it while the feed is made, so
# that little is left to flush once it is complete.
SYNC_EVERY = 32 * 1024 * 1024

# Compression levels on zlib's scale, 0 to 9.
DEFAULT_COMPRESS_LEVEL = 6


def _isal_level(level):
    """isal's levels run from 0 to 3: zlib's scale mapped onto them."""
    return min(3, level // 3)


def gzip_backends():
    """The gzip writers installed, fastest first, as (name, open) where
    open(fileobj, filename, level) gives the compressing writable."""
    backends = []
    try:
        from isal import igzip
    except ImportError:
        pass
    else:
        backends.append(
            (
                "isal",
                lambda fileobj, filename, level: igzip.IGzipFile(
                    filename=filename, mode="wb", fileobj=fileobj, compresslevel=_isal_level(level)
                ),
            )
        )
    try:
        from zlib_ng import gzip_ng
    except ImportError:
        pass
    else:
        backends.append(
            (
                "zlib-ng",
                lambda fileobj, filename, level: gzip_ng.GzipNGFile(
                    filename=filename, mode="wb", fileobj=fileobj, compresslevel=level
                ),
            )
        )
    backends.append(
        (
            "gzip",
            lambda fileobj, filename, level: gzip.GzipFile(
                filename=filename, mode="wb", fileobj=fileobj, compresslevel=level
            ),
        )
    )
    return backends


def chosen_gzip_backend():
    """(name, open) of the backend named by the environment variable, else the fastest."""
    backends = gzip_backends()
    wanted = os.environ.get(BACKEND_VARIABLE)
    if not wanted:
        return backends[0]
    for backend in backends:
        if backend[0] == wanted:
            return backend
    installed = ", ".join(name for name, _ in backends)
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


class AtomicFile:
    """A file written under a temporary name in its target's folder and renamed over the target by
    commit(); discard() removes it. As a context manager, leaving it without commit() discards."""

    def __init__(self, path):
        self.path = os.path.abspath(path)
        folder, name = os.path.split(self.path)
        descriptor, self.temporary_path = tempfile.mkstemp(
            dir=folder, prefix=f".{name}.", suffix=".partial"
        )
        try:
            os.fchmod(descriptor, new_file_mode())
            self.file = os.fdopen(descriptor, "wb")
        except BaseException:
            os.close(descriptor)
            os.unlink(self.temporary_path)
            raise
        self._done = False

    def background_writer(self, writable):
        """A BackgroundWriter passing bytes to `writable` (this file, or a compressor writing into
        it) that flushes this file to disk as it goes."""
        return BackgroundWriter(
            writable, sync=lambda: os.fdatasync(self.file.fileno()), sync_every=SYNC_EVERY
        )

    def sync(self):
        """Flushes what was written so far to disk, without putting it in the target's place."""
        self.file.flush()
        os.fdatasync(self.file.fileno())

    def commit(self):
        """Flushes the file to disk and puts it in the target's place."""
        self.sync()
        self.file.close()
        os.replace(self.temporary_path, self.path)
        self._done = True
        # The rename itself is on disk once the folder is.
        folder = os.open(os.path.dirname(self.path), os.O_RDONLY)
        try:
            os.fsync(folder)
        finally:
            os.close(folder)

    def discard(self):
        if self._done:
            return
        self._done = True
        try:
            self.file.close()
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
