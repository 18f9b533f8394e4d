"""The fares a feed is made of, as the streaming functions take them: a JSON array or JSON Lines,
from a file mapped into memory, a .gz file decompressed on the fly, or standard input."""

import mmap
import os
import select
import signal
import stat
import sys

from .output import chosen_gzip_backend
from .program import UsageError

INPUT_FORMATS = ("json", "jsonl")


def input_format_of(path):
    """The format a path's name gives: JSON Lines for .jsonl and .jsonl.gz, else a JSON array."""
    return "jsonl" if path.endswith((".jsonl", ".jsonl.gz")) else "json"


class DecompressedInput:
    """A binary readable of a .gz file by the chosen gzip backend. Whatever the decompressor
    raises (a file cut short, a file that is not gzip) is raised as an OSError naming the input,
    as a reading failure is: the feed is then not made."""

    def __init__(self, path):
        self._path = path
        self._file = chosen_gzip_backend().reader(path)

    def read(self, size=-1):
        try:
            return self._file.read(size)
        except Exception as error:
            raise OSError(f"cannot read the input {self._path!r}: {error}") from error

    def close(self):
        self._file.close()


class WakingStandardInput:
    """Standard input as a binary readable whose read() gives what has come so far, waiting for it
    beside the descriptor that Python's signal handling writes to (signal.set_wakeup_fd).

    A read of a pipe is cut short only by a signal that comes while it waits. One that comes just
    before, while the module works or between two reads, is only noted, and the read would then
    wait for input that may never come (a pipe left open) before Ctrl-C or a termination is acted
    on. Woken here, the loop gives the signal's handler its turn before it waits again."""

    def __init__(self, descriptor):
        self._descriptor = descriptor
        self._wakeup = None
        reader, writer = os.pipe()
        os.set_blocking(reader, False)
        os.set_blocking(writer, False)
        try:
            self._previous = signal.set_wakeup_fd(writer, warn_on_full_buffer=False)
        except ValueError:  # not the main thread, where signals are never acted on anyway
            os.close(reader)
            os.close(writer)
            return
        self._wakeup = (reader, writer)

    def read(self, size=-1):
        if size is None or size < 0:
            return b"".join(iter(lambda: self.read(1 << 20), b""))
        while self._wakeup is not None:
            ready, _, _ = select.select([self._descriptor, self._wakeup[0]], [], [])
            if self._descriptor in ready:
                break
            # A signal came: its handler runs between two steps of this loop (and raises, unless
            # the signal is held back), and what woke the loop is drained before it waits again.
            while True:
                try:
                    os.read(self._wakeup[0], 512)
                except BlockingIOError:
                    break
        return os.read(self._descriptor, size)

    def close(self):
        if self._wakeup is not None:
            signal.set_wakeup_fd(self._previous)
            for descriptor in self._wakeup:
                os.close(descriptor)
            self._wakeup = None


class FaresInput:
    """The fares of INPUT in `input_format`, as `data`: a plain file mapped into memory (never
    read into a copy), a .gz file as a DecompressedInput, standard input as its binary stream
    for JSON Lines (read as it comes, so that memory stays bounded by the line being read),
    and for a JSON array mapped when it is a file, else read whole. Closes what it opened when
    done."""

    def __init__(self, path, input_format):
        self._opened = None
        if path == "-":
            self.data = self._standard_input(input_format)
            return
        try:
            if path.endswith(".gz"):
                self._opened = self.data = DecompressedInput(path)
                return
            with open(path, "rb") as source:
                self.data = self._mapped(source.fileno())
        except (OSError, LookupError) as error:
            reason = error.strerror if isinstance(error, OSError) and error.strerror else error
            raise UsageError(f"cannot read the input {path!r}: {reason}") from error

    def _mapped(self, descriptor):
        if os.fstat(descriptor).st_size == 0:
            return b""  # an empty file cannot be mapped
        self._opened = mapping = mmap.mmap(descriptor, 0, access=mmap.ACCESS_READ)
        if hasattr(mapping, "madvise"):
            mapping.madvise(mmap.MADV_SEQUENTIAL)
        return mapping

    def _standard_input(self, input_format):
        if input_format == "jsonl":
            self._opened = WakingStandardInput(sys.stdin.fileno())
            return self._opened
        descriptor = sys.stdin.fileno()
        if stat.S_ISREG(os.fstat(descriptor).st_mode):
            return self._mapped(descriptor)
        return sys.stdin.buffer.read()

    def close(self):
        if self._opened is not None:
            self._opened.close()
