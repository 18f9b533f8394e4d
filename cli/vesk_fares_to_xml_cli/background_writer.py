"""Writing a feed's chunks on a thread of its own.

The streaming functions release the GIL while they make the document, so the copying of chunks
into the kernel, the compressing of a .gz output and the flushing of a file to disk can run on the
other core meanwhile instead of after each chunk.
"""

import collections
import threading

# Bytes that may wait for the writer thread; beyond this, write() waits, so memory stays bounded.
DEFAULT_LIMIT = 8 * 1024 * 1024


class BackgroundWriter:
    """A binary writable that passes the bytes it is given to `target.write` on a thread of its
    own, in order. After every `sync_every` bytes written (when given), the thread calls
    `sync()`, so that flushing to disk overlaps the rest of the feed.

    An exception raised by the target (or by `sync`) is raised again by the next write() or by
    close(). As a context manager, leaving it normally closes it; leaving it with an exception
    abandons the bytes that still wait.
    """

    def __init__(self, target, *, limit=DEFAULT_LIMIT, sync=None, sync_every=None):
        self._target = target
        self._limit = limit
        self._sync = sync
        self._sync_every = sync_every
        self._pending = collections.deque()
        self._pending_bytes = 0
        self._condition = threading.Condition()
        self._closing = False
        self._abandoned = False
        self._error = None
        self._thread = threading.Thread(target=self._run, name="feed writer", daemon=True)
        self._thread.start()

    def write(self, data):
        with self._condition:
            while self._pending_bytes >= self._limit and self._error is None:
                self._condition.wait()
            if self._error is not None:
                raise self._error
            # A bytes-like that is not bytes could be changed by its owner once write() returns.
            chunk = data if type(data) is bytes else bytes(data)
            self._pending.append(chunk)
            self._pending_bytes += len(chunk)
            self._condition.notify_all()
        return len(chunk)

    def close(self):
        """Waits until every byte was passed on; raises what the target raised."""
        with self._condition:
            self._closing = True
            self._condition.notify_all()
        self._thread.join()
        if self._error is not None:
            raise self._error

    def abandon(self):
        """Drops the bytes that still wait and stops the thread, once the target's current write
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
        unsynced = 0
        while True:
            with self._condition:
                while not self._pending and not self._closing and not self._abandoned:
                    self._condition.wait()
                if self._abandoned or not self._pending:
                    return
                chunk = self._pending.popleft()
            try:
                self._target.write(chunk)
                unsynced += len(chunk)
                if self._sync is not None and unsynced >= self._sync_every:
                    self._sync()
                    unsynced = 0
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
