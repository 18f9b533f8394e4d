"""The command's writer thread: bytes passed on whole and in order to each of its targets by one
thread, failures raised where the feed is made, memory bounded while a target is slow, nothing
written once a failure is being handled."""

import signal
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


# The functions of the threading module in which a thread waits for another: a condition's
# wait, and joining a thread (its last step differs between Python versions).
WAITING = {"wait", "join", "_wait_for_tstate_lock"}


def wait_until_blocked(thread, function_name):
    """Waits until `thread` has ended or waits for another thread inside `function_name`; says
    which. The outcome depends on what the thread does, not on how long this takes."""
    while thread.is_alive():
        frame = sys._current_frames().get(thread.ident)
        names = []
        while frame is not None:
            names.append(frame.f_code.co_name)
            frame = frame.f_back
        if names and names[0] in WAITING and function_name in names:
            return True
        time.sleep(0.001)
    return False


def test_bytes_arrive_whole_and_in_order_even_from_buffers_changed_later():
    target = Target()
    expected = []
    with BackgroundWriter([target], limit=64) as writer:
        for index in range(500):
            data = bytearray(f"chunk {index};".encode())
            assert writer.writables[0].write(data) == len(data)
            expected.append(bytes(data))
            data[:] = b"x" * len(data)  # the caller reuses its buffer at once
    assert target.chunks == expected


def test_one_thread_serves_every_target_each_in_its_own_order():
    targets = [Target() for _ in range(100)]
    with BackgroundWriter(targets, limit=256) as writer:
        assert [thread.name for thread in threading.enumerate()].count("feed writer") == 1
        for index in range(20):
            for number, writable in enumerate(writer.writables):
                writable.write(b"%d.%d;" % (number, index))
    for number, target in enumerate(targets):
        assert target.chunks == [b"%d.%d;" % (number, index) for index in range(20)]


@pytest.mark.parametrize("fail_at", [0, 7], ids=["first chunk", "later chunk"])
def test_a_failure_of_a_target_is_raised_to_the_writer_and_stops_the_writing(fail_at):
    failing, other = Target(fail_at=fail_at), Target()
    with pytest.raises(Failing, match=f"^chunk {fail_at}$"):
        with BackgroundWriter([other, failing]) as writer:
            for index in range(2000):
                # Raised to a write for any target, not only the one that failed.
                writer.writables[0].write(b"%d;" % index)
                writer.writables[1].write(b"%d;" % index)
    assert failing.chunks == [b"%d;" % index for index in range(fail_at)]
    assert other.chunks == [b"%d;" % index for index in range(fail_at + 1)]


def test_a_slow_target_makes_the_writer_wait_instead_of_piling_up_bytes():
    gate = threading.Event()
    target = Target(gate=gate)
    returned = []
    writer = BackgroundWriter([target], limit=10)

    def produce():
        for index in range(10):
            writer.writables[0].write(b"%04d" % index)
            returned.append(index)

    producer = threading.Thread(target=produce)
    producer.start()
    assert wait_until_blocked(producer, "_put")
    # 4-byte chunks against a limit of 10: the third brings 12 bytes waiting, and the writer then
    # waits for the target.
    assert returned == [0, 1, 2]
    gate.set()
    producer.join()
    writer.close()
    assert b"".join(target.chunks) == b"".join(b"%04d" % index for index in range(10))


def test_leaving_with_an_exception_drops_the_bytes_still_waiting():
    gate = threading.Event()
    target = Target(gate=gate)
    raised = []

    def fail_while_writing():
        try:
            with BackgroundWriter([target]) as writer:
                for index in range(5):
                    writer.writables[0].write(b"%d;" % index)
                # The thread is held in the first chunk's write until the abandoning waits.
                target.writing.wait()
                raise Failing("the feed failed")
        except Failing as error:
            raised.append(error)

    failing = threading.Thread(target=fail_while_writing)
    failing.start()
    assert wait_until_blocked(failing, "abandon")
    gate.set()
    failing.join()
    assert [str(error) for error in raised] == ["the feed failed"]
    assert target.chunks == [b"0;"]


def test_the_writer_thread_leaves_ctrl_c_and_termination_to_the_main_thread():
    # The kernel gives a signal to any thread that does not block it; taken by the writer thread,
    # it would leave the main thread asleep in a read of standard input that never ends.
    masks = []

    class MaskTarget:
        def write(self, data):
            masks.append(signal.pthread_sigmask(signal.SIG_BLOCK, []))

    with BackgroundWriter([MaskTarget()]) as writer:
        writer.writables[0].write(b"chunk")
    assert {signal.SIGINT, signal.SIGTERM} <= masks[0]
    assert not {signal.SIGINT, signal.SIGTERM} & signal.pthread_sigmask(signal.SIG_BLOCK, [])
