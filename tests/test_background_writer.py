"""The command's writer thread: bytes passed on whole and in order, failures raised where the feed
is made, memory bounded while the target is slow, flushing as it goes, nothing written once a
failure is being handled."""

import sys
import threading
import time

import pytest

from vesk_fares_to_xml_cli.background_writer import BackgroundWriter


class Failing(Exception):
    pass


class Target:
    """Keeps what it is given; may wait for `gate` before each write or fail at a chunk."""

    def __init__(self, gate=None, fail_at=None):
        self.chunks = []
        self.gate = gate
        self.fail_at = fail_at
        self.writing = threading.Event()

    def write(self, data):
        self.writing.set()
        if self.gate is not None:
            self.gate.wait()
        if len(self.chunks) == self.fail_at:
            raise Failing(f"chunk {self.fail_at}")
        self.chunks.append(bytes(data))


def inside(thread, caller, callee):
    """Whether `thread` is running `callee` called from `caller`, as its stack shows: where a
    thread waits is read from the thread, not guessed from how long it has had to get there."""
    frame = sys._current_frames().get(thread.ident)
    while frame is not None:
        if frame.f_code is callee.__code__ and frame.f_back is not None:
            if frame.f_back.f_code is caller.__code__:
                return True
        frame = frame.f_back
    return False


def came_true(condition):
    """Waits until `condition()` holds and says whether it did; the deadline only ends a test that
    would otherwise hang."""
    deadline = time.monotonic() + 60
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.001)
    return True


def test_bytes_arrive_whole_and_in_order_even_from_buffers_changed_later():
    target = Target()
    expected = []
    with BackgroundWriter(target, limit=64) as writer:
        for index in range(500):
            data = bytearray(f"chunk {index};".encode())
            assert writer.write(data) == len(data)
            expected.append(bytes(data))
            data[:] = b"x" * len(data)  # the caller reuses its buffer at once
    assert target.chunks == expected


@pytest.mark.parametrize("fail_at", [0, 7], ids=["first chunk", "later chunk"])
def test_a_failure_of_the_target_is_raised_to_the_writer_and_stops_the_writing(fail_at):
    target = Target(fail_at=fail_at)
    with pytest.raises(Failing, match=f"^chunk {fail_at}$"):
        with BackgroundWriter(target) as writer:
            for index in range(2000):
                writer.write(b"%d;" % index)
    assert target.chunks == [b"%d;" % index for index in range(fail_at)]


def test_a_slow_target_makes_the_writer_wait_instead_of_piling_up_bytes():
    gate = threading.Event()
    target = Target(gate=gate)
    returned = []
    writer = BackgroundWriter(target, limit=10)

    def produce():
        for index in range(10):
            writer.write(b"%04d" % index)
            returned.append(index)

    producer = threading.Thread(target=produce)
    producer.start()
    # 4-byte chunks against a limit of 10, the first held by the target: the third brings 12 bytes
    # waiting, and the fourth write waits for the target.
    assert came_true(
        lambda: (
            inside(producer, BackgroundWriter.write, threading.Condition.wait)
            or not producer.is_alive()
        )
    )
    assert returned == [0, 1, 2]
    gate.set()
    producer.join()
    writer.close()
    assert b"".join(target.chunks) == b"".join(b"%04d" % index for index in range(10))


def test_the_target_is_synced_after_every_so_many_bytes():
    target = Target()
    synced_at = []

    def sync():
        synced_at.append(sum(map(len, target.chunks)))

    with BackgroundWriter(target, sync=sync, sync_every=100) as writer:
        for _ in range(50):
            writer.write(b"x" * 30)
    assert synced_at == [120, 240, 360, 480, 600, 720, 840, 960, 1080, 1200, 1320, 1440]


def test_leaving_with_an_exception_drops_the_bytes_still_waiting():
    gate = threading.Event()
    target = Target(gate=gate)
    leaving = threading.current_thread()
    opened_while_abandoning = []

    def open_the_gate_once_the_bytes_are_dropped():
        try:
            opened_while_abandoning.append(
                came_true(lambda: inside(leaving, BackgroundWriter.abandon, threading.Thread.join))
            )
        finally:
            gate.set()

    with pytest.raises(Failing):
        with BackgroundWriter(target) as writer:
            for index in range(5):
                writer.write(b"%d;" % index)
            # The thread is held in the first chunk's write until the writer, abandoned, has
            # dropped the rest and waits for the thread to end.
            target.writing.wait()
            threading.Thread(target=open_the_gate_once_the_bytes_are_dropped).start()
            raise Failing("the feed failed")
    assert opened_while_abandoning == [True]
    assert target.chunks == [b"0;"]
