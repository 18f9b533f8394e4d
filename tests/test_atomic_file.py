"""The command's atomic files: a set of them within a bounded number of open descriptors, each
flushed to disk as it grows, its SHA-256 kept as written, and a fixed temporary name overwriting
what an earlier attempt left, and none left behind by a signal that comes while it is made."""

import hashlib
import os
import signal

import pytest

from vesk_fares_to_xml_cli import output
from vesk_fares_to_xml_cli.output import AtomicFile, OpenFiles
from vesk_fares_to_xml_cli.program import exit_on_termination, made_and_entered
from vesk_fares_to_xml_cli.report_output import ReportTarget


def open_temporary_files():
    """The temporary files this process holds a descriptor on."""
    names = []
    for entry in os.listdir("/proc/self/fd"):
        try:
            names.append(os.readlink(f"/proc/self/fd/{entry}"))
        except FileNotFoundError:
            pass  # the descriptor that listed the folder, closed since
    return sorted(name for name in names if name.endswith(".partial"))


def test_a_set_keeps_at_most_its_limit_of_descriptors_open(tmp_path):
    open_files = OpenFiles(3)
    files = [
        AtomicFile(tmp_path / f"shard-{number}.xml", open_files=open_files, digest=True)
        for number in range(10)
    ]
    assert len(open_temporary_files()) == 3
    expected = [b""] * 10
    for round_number in range(5):
        for number, file in enumerate(files):
            data = f"<round {round_number} of file {number}>".encode() * (number + 1)
            file.write(data)
            expected[number] += data
            assert len(open_temporary_files()) <= 3
    for file in files:
        file.commit()
    assert open_temporary_files() == []
    for number, file in enumerate(files):
        on_disk = (tmp_path / f"shard-{number}.xml").read_bytes()
        assert on_disk == expected[number]
        assert (file.size, file.sha256) == (len(on_disk), hashlib.sha256(on_disk).hexdigest())
    assert sorted(os.listdir(tmp_path)) == sorted(f"shard-{number}.xml" for number in range(10))


def test_a_file_is_flushed_to_disk_after_every_so_many_bytes(tmp_path, monkeypatch):
    synced_at = []
    monkeypatch.setattr(output, "SYNC_EVERY", 100)
    monkeypatch.setattr(os, "fdatasync", lambda descriptor: synced_at.append(file.size))
    file = AtomicFile(tmp_path / "feed.xml")
    for _ in range(50):
        file.write(b"x" * 30)
    assert synced_at == [120, 240, 360, 480, 600, 720, 840, 960, 1080, 1200, 1320, 1440]
    file.discard()


def test_a_fixed_temporary_name_overwrites_what_an_earlier_attempt_left(tmp_path):
    temporary = tmp_path / ".feed-001.xml.partial"
    temporary.write_bytes(b"what a killed attempt wrote, longer than the document")
    with AtomicFile(tmp_path / "feed-001.xml", temporary_path=temporary) as file:
        file.write(b"<feed/>")
        file.commit()
    assert (tmp_path / "feed-001.xml").read_bytes() == b"<feed/>"
    assert not temporary.exists()


@pytest.mark.parametrize("end", ["commit", "discard"])
def test_a_file_put_in_place_or_discarded_takes_no_more_bytes(tmp_path, end):
    # A compressor dropped after a failure would otherwise end its stream in a file reopened by
    # its temporary name.
    file = AtomicFile(tmp_path / "feed.xml")
    file.write(b"<feed/>")
    getattr(file, end)()
    with pytest.raises(ValueError, match="the file was put in place or discarded"):
        file.write(b"more")
    assert [path.name for path in tmp_path.iterdir()] == (["feed.xml"] if end == "commit" else [])


@pytest.mark.parametrize(
    "signal_number, raised",
    [(signal.SIGINT, KeyboardInterrupt), (signal.SIGTERM, SystemExit)],
    ids=["ctrl-c", "termination"],
)
@pytest.mark.parametrize("kind", [AtomicFile, ReportTarget], ids=["output", "report"])
def test_a_signal_while_a_temporary_file_is_made_leaves_nothing_behind(
    tmp_path, kind, signal_number, raised
):
    def make():
        made = kind(str(tmp_path / "feed.xml"))
        signal.raise_signal(signal_number)
        return made

    previous = signal.getsignal(signal.SIGTERM)
    exit_on_termination()
    try:
        with pytest.raises(raised):
            with made_and_entered(make):
                pytest.fail("the signal was not acted on before the block")
    finally:
        signal.signal(signal.SIGTERM, previous)
    assert os.listdir(tmp_path) == []
