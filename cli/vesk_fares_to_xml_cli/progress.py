"""A progress bar on standard error while a feed's fares are read: tqdm's when it is installed,
else a line of its own."""

import sys


class _PlainBar:
    """A line redrawn in place: the share of the input read so far, or the bytes read when the
    input's size is not known."""

    def __init__(self, stream):
        self._stream = stream
        self._shown = -1

    def update(self, read, total):
        if total is None:
            # Read from a stream of unknown length: the megabytes read so far.
            shown = read // 1_000_000
            text = f"\rreading fares: {read / 1e6:.0f} MB"
        else:
            shown = 100 if total == 0 else read * 100 // total
            text = f"\rreading fares: {shown:3d}% of {total / 1e6:.1f} MB"
        if shown != self._shown:
            self._shown = shown
            self._stream.write(text)
            self._stream.flush()

    def close(self):
        if self._shown >= 0:
            self._stream.write("\n")
            self._stream.flush()


class _TqdmBar:
    def __init__(self, stream, tqdm):
        self._bar = tqdm(
            total=None, unit="B", unit_scale=True, desc="reading fares", file=stream, leave=True
        )

    def update(self, read, total):
        if self._bar.total != total:
            self._bar.total = total
        self._bar.update(read - self._bar.n)

    def close(self):
        self._bar.close()


class ProgressBar:
    """Called with (bytes read, bytes in total) as the module reports them; the total is None
    for an input read from a stream."""

    def __init__(self, stream=None):
        stream = stream if stream is not None else sys.stderr
        try:
            from tqdm import tqdm
        except ImportError:
            self._bar = _PlainBar(stream)
        else:
            self._bar = _TqdmBar(stream, tqdm)

    def __call__(self, read, total):
        self._bar.update(read, total)

    def close(self):
        self._bar.close()
