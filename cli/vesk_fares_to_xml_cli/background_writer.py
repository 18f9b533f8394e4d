"""Writing a feed's chunks on a thread of its own.

The streaming functions release the GIL while they make the document, so the copying of chunks
into the kernel, the compressing of a .gz output and the flushing of a file to disk can run on the
other core meanwhile instead of after each chunk.

A set of shards has one writer thread for all its files, not one per file. The module fills the
buffers of all shards at once and hands each over as it fills, so the files are written one after
another in any case; a thread per file would only add up to 4,096 threads contending for one
spare core, each with a stack and a backlog of its own, where one thread and one bounded queue
keep the memory waiting for the disk to a fixed amount whatever the number of shards.
"""

import collections
import threading

from .program import signals_kept_for_the_main_thread

# Bytes that may wait for the writer thread; beyond this, write() waits, so memory stays bounded.
DEFAULT_LIMIT = 8 * 1024 * 1024


class BackgroundWriter:
    """Binary writables (`writables`, one per target) whose bytes are passed on to their targets'
    `write` on one thread, in the order they were written, however many targets there are.

    An exception raised by a target is raised again by the next write() to any of the writables,
    or by close(). As a context manager, leaving it normally closes it; leaving it with an
    exception abandons the bytes that still wait.
    """

    def __init__(self, targets, *, limit=DEFAULT_LIMIT):
        self.writables = [_QueuedWritable(self, target) for target in targets]
        self._limit = limit
        self._pending = collections.deque()
        self._pending_bytes = 0
        self._condition = threading.Condition()
        self._closing = False
        self._abandoned = False
        self._error = None
        self._thread = threading.Thread(target=self._run, name="feed writer", daemon=True)
        with signals_kept_for_the_main_thread():
            self._thread.start()

    def _put(self, target, data):
        with self._condition:
            while self._pending_bytes >= self._limit and self._error is None:
                self._condition.wait()
            if self._error is not None:
                raise self._error
            # A bytes-like that is not bytes could be changed by its owner once write() returns.
            chunk = data if type(data) is bytes else bytes(data)
            self._pending.append((target, chunk))
            self._pending_bytes += len(chunk)
            self._condition.notify_all()
        return len(chunk)

    def close(self):
        """Waits until every byte was passed on; raises what a target raised."""
        with self._condition:
            self._closing = True
            self._condition.notify_all()
        self._thread.join()
        if self._error is not None:
            raise self._error

    def abandon(self):
        """Drops the bytes that still wait and stops the thread, once the current target's write
        returns. Raises nothing: the caller is already handling a failure."""
        with self._condition:
            self._abandoned = True
            self._pending.clear()
            self._pending_bytes = 0
            self._condition.notify_all()
        self._thread.join()

    def __enter__(self):
        return self

    def __exit__(self, exception_type, exception, traceback):
        if exception_type is None:
            self.close()
        else:
            self.abandon()
        return False

    def _run(self):
        while True:
            with self._condition:
                while not self._pending and not self._closing and not self._abandoned:
                    self._condition.wait()
                if self._abandoned or not self._pending:
                    return
                target, chunk = self._pending.popleft()
            try:
                target.write(chunk)
            except BaseException as error:
                with self._condition:
                    self._error = error
                    self._pending.clear()
                    self._pending_bytes = 0
                    self._condition.notify_all()
                return
            with self._condition:
                self._pending_bytes -= len(chunk)
                self._condition.notify_all()


class _QueuedWritable:
    """The writable of one target: its bytes wait in the writer's queue."""

    def __init__(self, writer, target):
        self._writer = writer
        self._target = target

    def write(self, data):
        return self._writer._put(self._target, data)
